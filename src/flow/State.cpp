/*
 * Holds the one definition of the variables the steps share.
 */
#include "flow/State.h"

SharedState State;
