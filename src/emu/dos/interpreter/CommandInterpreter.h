// The built-in command interpreter (Z:\COMMAND.COM): internal commands,
// batch files, and DOS programs handed to a DOS runner. It shares the
// kernel's drives and current directories, so what it changes stays in
// force after it returns. The commands' own work lives beside it: COPY in
// Copy.cpp, the small built-ins in BuiltIns.cpp, batch files in Batch.cpp,
// finding and running programs in Programs.cpp.
#pragma once

#include <optional>
#include <string>

#include "emu/dos/DosKernel.h"

class CommandInterpreter {
  public:
    explicit CommandInterpreter(DosKernel& dos) : dos_(dos) {}

    // COMMAND /C line: runs one command line, then ends.
    void RunLine(const std::string& line);
    // COMMAND with no /C: reads command lines until EXIT.
    void RunInteractive();
    // Hands a DOS program to the DOS runner, or says why it cannot run.
    void RunProgram(const DosPath& program, const std::string& arguments);

  private:
    void Execute(const std::string& line);
    void RunBatch(const DosPath& batch, const std::string& typed, const std::string& arguments);
    void RunBatchText(const std::string& text, const std::string& typed,
                      const std::string& arguments);
    // A Ctrl+C typed ahead or arriving: "Terminate batch job (Y/N)?"
    void AskOnBreak();
    void Echo(const std::string& rest);
    void External(const std::string& command, const std::string& arguments);
    std::string Prompt() const;
    std::string ReadCommandLine();

    DosKernel& dos_;
    bool echo_ = true;
    bool exit_ = false;
    bool inBatch_ = false;
    struct Batch {
        DosPath path;
        std::string typed, arguments;
    };
    std::optional<Batch> chainedBatch_;
};
