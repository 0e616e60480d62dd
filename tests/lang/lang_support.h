// lang_support.h — helpers for the language's tests.
//
//   MemoryReader(files)     a FileReader over files held in memory (path -> text);
//                           a path not in the map cannot be read
//   AnalyseSources(files)   Analyse over such files: the main file is "main.tbas"
//                           when present, else the first entry (in the map's order)
//   ParseSource(text, diags)  one file "main.tbas" parsed alone (no checker); the
//                           source stays alive with the returned module
//   Messages(program)       the rendered diagnostics, exactly as the compiler prints them
//   Messages(parsed)        the same for ParseSource's result
//
// Paths are relative ("main.tbas", "lib/util.tbas"); an INCLUDE is read
// relative to the including file's folder, as on disk.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "front/frontend.h"

namespace langtest {

using Files = std::map<std::string, std::string>;

tbas::FileReader MemoryReader(Files files);

std::unique_ptr<tbas::Program> AnalyseSources(const Files& files);

std::string Messages(const tbas::Program& program);

// One file parsed without the checker.
struct Parsed {
    tbas::SourceSet sources;
    tbas::Diagnostics diags;
    std::unique_ptr<tbas::Module> module;
};

std::unique_ptr<Parsed> ParseSource(const std::string& text);

std::string Messages(const Parsed& parsed);

}  // namespace langtest
