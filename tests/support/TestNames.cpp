/*
 * Rebuilds an adapter's name from letters and digits alone, since gtest refuses punctuation in
 * parameterised test names.
 */
#include "support/TestNames.h"

#include <cctype>

std::string TestName(const AdapterSetup& setup) {
    std::string name;
    bool upper = true;
    for (char c : AdapterName(setup)) {
        if (c == '+') {
            name += "Plus";
            upper = true;
        } else if (!std::isalnum(static_cast<unsigned char>(c))) {
            // A separator is dropped, but the next letter still starts a new word.
            upper = true;
        } else {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
    }
    return name;
}
