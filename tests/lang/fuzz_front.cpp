// libFuzzer harness of the front end: lexer, parser, program loading, the
// checker and, for a program it accepts, the emitter in both build modes, on
// any input. The input is the main file; a byte 0 splits off an
// included file "inc.tbas" (the main file may INCLUDE it, or not).
//
// Aborts when the front end gives a message outside its file (line 1 to the
// file's line count, column 1 to the line's length + 1). Crashes and hangs are
// libFuzzer's own findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/frontend.h"
#include "lang_support.h"

namespace {

void CheckInside(const tbas::Program& program, const tbas::SourceRange& range, const char* what) {
    const tbas::SourceLoc& at = range.begin;
    if (at.file == 0) return;  // a message without a position
    if (at.file < 1 || at.file > program.sources.Count()) {
        std::fprintf(stderr, "%s in file %d of %d\n", what, at.file, program.sources.Count());
        std::abort();
    }
    const tbas::SourceFile& file = program.sources.File(at.file);
    if (at.line < 1 || at.line > file.LineCount()) {
        std::fprintf(stderr, "%s at line %d of %d\n", what, at.line, file.LineCount());
        std::abort();
    }
    int length = static_cast<int>(file.Line(at.line).size());
    if (at.col < 1 || at.col > length + 1 || range.length < 1) {
        std::fprintf(stderr, "%s at %d:%d+%d, the line has %d columns\n", what, at.line, at.col,
                     range.length, length);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    langtest::Files files;
    std::size_t split = input.find('\0');
    files["main.tbas"] = input.substr(0, split);
    if (split != std::string::npos) files["inc.tbas"] = input.substr(split + 1);

    auto program = langtest::AnalyseSources(files);
    for (const tbas::Diagnostic& d : program->diags.All()) {
        CheckInside(*program, d.range, "a message");
        for (const tbas::DiagNote& n : d.notes) CheckInside(*program, n.range, "a note");
    }
    (void)program->diags.Render(program->sources);
    if (!program->diags.HasErrors()) {
        for (bool debug : {true, false}) {
            tbas::EmitOptions options;
            options.debug = debug;
            const tbas::EmittedProgram out = tbas::Emit(*program, options);
            if (out.units.empty()) {
                std::fprintf(stderr, "an accepted program gave no C++\n");
                std::abort();
            }
        }
    }
    return 0;
}
