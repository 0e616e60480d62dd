// The C++ names of a program's names (see emit_names.h).
#include "front/emit_names.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "front/commands.h"

namespace tbas {

namespace {

// C++ keywords and alternative tokens, C++20's included, and identifiers with
// a special meaning in some places.
// clang-format off
const char* const kCppKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "final", "float", "for", "friend",
    "goto", "if", "import", "inline", "int", "long", "module", "mutable", "namespace", "new",
    "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "override", "private",
    "protected", "public", "register", "reinterpret_cast", "requires", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
    "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
    "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};
// clang-format on

// Names the generated code's surroundings give a meaning: the entry points,
// the standard namespace, and macros.
// clang-format off
const char* const kSurroundings[] = {
    "main", "std", "WinMain",
    // GCC's predefined macros of its GNU modes (Linux and MinGW-w64) and the
    // macros of the standard headers behind <tarnex/tarnex.h>.
    "i386", "DUMMYSTRUCTNAME", "DUMMYSTRUCTNAME1", "DUMMYSTRUCTNAME2", "DUMMYSTRUCTNAME3",
    "DUMMYSTRUCTNAME4", "DUMMYSTRUCTNAME5", "DUMMYUNIONNAME", "DUMMYUNIONNAME1", "DUMMYUNIONNAME2",
    "DUMMYUNIONNAME3", "DUMMYUNIONNAME4", "DUMMYUNIONNAME5", "DUMMYUNIONNAME6", "DUMMYUNIONNAME7",
    "DUMMYUNIONNAME8", "DUMMYUNIONNAME9", "INT16_C", "INT16_MAX", "INT16_MIN", "INT16_WIDTH",
    "INT32_C", "INT32_MAX", "INT32_MIN", "INT32_WIDTH", "INT64_C", "INT64_MAX", "INT64_MIN",
    "INT64_WIDTH", "INT8_C", "INT8_MAX", "INT8_MIN", "INT8_WIDTH", "INTMAX_C", "INTMAX_MAX",
    "INTMAX_MIN", "INTMAX_WIDTH", "INTPTR_MAX", "INTPTR_MIN", "INTPTR_WIDTH", "INT_FAST16_MAX",
    "INT_FAST16_MIN", "INT_FAST16_WIDTH", "INT_FAST32_MAX", "INT_FAST32_MIN", "INT_FAST32_WIDTH",
    "INT_FAST64_MAX", "INT_FAST64_MIN", "INT_FAST64_WIDTH", "INT_FAST8_MAX", "INT_FAST8_MIN",
    "INT_FAST8_WIDTH", "INT_LEAST16_MAX", "INT_LEAST16_MIN", "INT_LEAST16_WIDTH",
    "INT_LEAST32_MAX", "INT_LEAST32_MIN", "INT_LEAST32_WIDTH", "INT_LEAST64_MAX",
    "INT_LEAST64_MIN", "INT_LEAST64_WIDTH", "INT_LEAST8_MAX", "INT_LEAST8_MIN", "INT_LEAST8_WIDTH",
    "MINGW_DDK_H", "MINGW_HAS_DDK_H", "MINGW_HAS_SECURE_API", "MINGW_SDK_INIT", "NOMINMAX", "NULL",
    "PTRDIFF_MAX", "PTRDIFF_MIN", "PTRDIFF_WIDTH", "SIG_ATOMIC_MAX", "SIG_ATOMIC_MIN",
    "SIG_ATOMIC_WIDTH", "SIZE_MAX", "SIZE_WIDTH", "UINT16_C", "UINT16_MAX", "UINT16_WIDTH",
    "UINT32_C", "UINT32_MAX", "UINT32_WIDTH", "UINT64_C", "UINT64_MAX", "UINT64_WIDTH", "UINT8_C",
    "UINT8_MAX", "UINT8_WIDTH", "UINTMAX_C", "UINTMAX_MAX", "UINTMAX_WIDTH", "UINTPTR_MAX",
    "UINTPTR_WIDTH", "UINT_FAST16_MAX", "UINT_FAST16_WIDTH", "UINT_FAST32_MAX",
    "UINT_FAST32_WIDTH", "UINT_FAST64_MAX", "UINT_FAST64_WIDTH", "UINT_FAST8_MAX",
    "UINT_FAST8_WIDTH", "UINT_LEAST16_MAX", "UINT_LEAST16_WIDTH", "UINT_LEAST32_MAX",
    "UINT_LEAST32_WIDTH", "UINT_LEAST64_MAX", "UINT_LEAST64_WIDTH", "UINT_LEAST8_MAX",
    "UINT_LEAST8_WIDTH", "UNALIGNED", "USE___UUIDOF", "WCHAR_MAX", "WCHAR_MIN", "WCHAR_WIDTH",
    "WIDL_EXPLICIT_AGGREGATE_RETURNS", "WIN32", "WIN64", "WINNT", "WINT_MAX", "WINT_MIN",
    "WINT_WIDTH", "errno", "finitef", "isnanf", "linux", "offsetof", "unix",
};
// clang-format on

// Names the run-time's headers declare and its library defines in namespace
// __TARNEX__ besides the commands (which come from the command table), so that
// no global or function of a program collides with one at compile or link time.
// A test reads the built library's symbols and fails on a name missing here.
// clang-format off
const char* const kRunTimeNames[] = {
    "AStarPlanner", "BmpHeader", "BmpImage", "BuildAnswer", "BuildNetMsg", "BuildNode",
    "BuildProbe", "CaseBlindPattern", "CelShadeRows", "CelShadeTexels", "CollisionTree",
    "ColourArg", "ColourChannels", "CurrentTextureName", "CurrentTextureSlot", "CyStr",
    "DDDFilesReadAgain", "DDDReader", "DIJOYSTATE", "DIMOUSEDATA", "FrameHook", "HKCONNECTION_INFO",
    "NetKind", "OPENGL_PARTICLE", "VertexDecoder", "DecodeBMP", "DikFromScancode", "DXInput", "DXwav", "EdgeSphereCollision",
    "EmptyJoyState", "EntryMatches", "ErrorLogPath", "ExitStatus", "FAST_FILE",
    "FastFileLineReader", "FastTan", "FatalError", "FatalPicture", "FitVideo",
    "ForgetTextureState", "FrameTree", "GetFile", "HasGLContext", "HaveContext", "HkCompression",
    "HkFileSystem", "HkNetAddress", "HkNetwork", "HkShoeBox", "Hkglu_Project", "Hkrand", "Hksrand",
    "InsidePolygon", "IntersectCuboidAndTriangle", "IntersectTriangleAndRay", "Iridel", "Iridel3D",
    "JoyAxisWithDeadZone", "LoadArbEntryPoints", "LogLine", "LookAt", "LookAtMatrix", "MeshObject",
    "MeshObjectX", "NearestNormal", "NetKindName", "NetMsg", "NetRefusal", "NetRefusalKind",
    "NetRefuseReason", "Node", "NodeFactory", "NodeHashIterator", "NodeHashTable", "Normalise",
    "NumberToText", "OPENGL_SPRITEFX", "OpenGLIridel", "OpenList", "PACKED_VERTEX", "ParseAnswer",
    "ParseFilterPairs", "ParseNetMsg", "ParseProbe", "ParseWav", "Planner", "POLY_FRAME",
    "POLY_NODE", "ProgramDirectory", "PutFile", "Queue", "QueueAlloc", "QueueFree",
    "QueueKeptBytes", "RANDSIZ", "RANDSIZL", "ReadBMPHeader", "ReadFilePrefix", "ReportFile",
    "ReportedSomething", "ResetAlphaMode", "ResolveDataFile", "ResolveFile", "ResolveMediaFile",
    "ResolveMeshFile", "RestartFinishedMusic", "RestoreTextureState", "ReverseSlashes",
    "RunFrameHook", "SanitisedEntryName", "ScanBox", "ScanLine", "ScanSphere", "ScancodeFromDik",
    "SetFrameHook", "SetPathEscapeCheck", "SetTextureState", "SettingsLine", "SFXSound",
    "SFXSoundBuffer", "ShoeBoxSource", "SlotArg", "SourceLineText", "SourcePositionText",
    "SpherePolygonCollision", "SubdivideSphereGrid", "TreeBox", "TreeCoversBox", "TreeCoversLine",
    "TreeCoversSphere", "TreeLine", "TreeSphere", "TruncInt", "UseVertexDecoder",
    "VolumeToAttenuation", "WavSound", "WyArray", "WyIntArray", "WyStr", "WyStrArray",
    "build_detail_normalmap", "gAvertexnormals", "gCurObject", "gInvertMatrix4x4",
    "gMatrixIdentity", "gMatrixMultiply", "gMatrixRotate", "gMatrixScale", "gMatrixTranslate",
    "gTransformVector", "gl", "glActiveTextureArb", "glBindBufferArb", "glBufferDataArb",
    "glClientActiveTextureArb", "glDeleteBuffersArb", "glGenBuffersArb", "glMapBufferArb",
    "glMultiTexCoord2fArb", "glUnmapBufferArb", "iridel3D", "kDegreesPerRadian", "kDeviceFormat",
    "kErrorEnded", "kErrorFile", "kErrorIndex", "kErrorNotDimensioned", "kErrorRange", "kKeyTable",
    "kKeyTableSize", "kNetApplicationId", "kProgramEntry", "kWyStrBlock", "pDXin", "pDXsnd",
    "pHkNet", "plat", "randctx", "s_live", "szWildMatch", "tcos", "tsin",
};
// clang-format on

const std::set<std::string>& Reserved() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s;
        for (const char* k : kCppKeywords) s.insert(k);
        for (const char* k : kSurroundings) s.insert(k);
        for (const char* k : kRunTimeNames) s.insert(k);
        for (int i = 0; i < kCommandCount; ++i) s.insert(kCommands[i].cppName);
        // The statements' run-time functions, whether or not the table lists them.
        for (const char* k : {"DIM", "END", "MOD", "POW", "BOUNDS"}) s.insert(k);
        return s;
    }();
    return names;
}

bool IsTextName(const std::string& name) {
    return !name.empty() && name.back() == '$';
}

// Gives each symbol of `group` its C++ name: first those whose base name is
// free (text names before plain ones, so that `x$` keeps `x_Str`), then the
// rest with `_` appended until the name is free and no other symbol's base.
void NameGroup(std::vector<Symbol*> group, std::set<std::string>& used,
               const std::set<std::string>& outer) {
    std::stable_partition(group.begin(), group.end(),
                          [](const Symbol* s) { return IsTextName(s->name); });
    std::set<std::string> bases;
    for (const Symbol* s : group) bases.insert(BaseCppName(s->name));
    auto taken = [&](const std::string& n) {
        return IsReservedCpp(n) || used.count(n) != 0 || outer.count(n) != 0;
    };
    std::vector<Symbol*> rest;
    for (Symbol* s : group) {
        std::string b = BaseCppName(s->name);
        if (taken(b)) {
            rest.push_back(s);
            continue;
        }
        s->cppName = b;
        used.insert(b);
    }
    for (Symbol* s : rest) {
        std::string n = BaseCppName(s->name) + "_";
        while (taken(n) || bases.count(n) != 0) n += "_";
        s->cppName = n;
        used.insert(n);
    }
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

std::string BaseCppName(std::string_view name) {
    if (!name.empty() && name.back() == '$') {
        return std::string(name.substr(0, name.size() - 1)) + "_Str";
    }
    return std::string(name);
}

bool IsReservedCpp(const std::string& name) {
    return Reserved().count(name) != 0;
}

FieldNames AssignCppNames(const Program& program) {
    // The top level: globals, functions, records, constants outside functions.
    // NATIVE functions keep their exact names (their C++ defines them so).
    std::vector<Symbol*> top;
    std::map<const Stmt*, std::vector<Symbol*>> locals;  // by function; null: the main program
    std::set<std::string> topUsed;
    for (const auto& p : program.symbols) {
        Symbol* s = p.get();
        switch (s->kind) {
            case SymbolKind::Native:
                s->cppName = BaseCppName(s->name);
                topUsed.insert(s->cppName);
                break;
            case SymbolKind::Global:
            case SymbolKind::Function:
            case SymbolKind::Type:
                top.push_back(s);
                break;
            case SymbolKind::Const:
                if (s->function) {
                    locals[s->function].push_back(s);
                } else {
                    top.push_back(s);
                }
                break;
            case SymbolKind::Local:
            case SymbolKind::Param:
                locals[s->function].push_back(s);
                break;
            case SymbolKind::Label:
                s->cppName = BaseCppName(s->name);
                break;
        }
    }
    NameGroup(top, topUsed, {});

    // A local or parameter never takes a top-level name: a LOCAL that hides a
    // GLOBAL is visible only from its line, but C++ declares it at the entry.
    std::set<std::string> outer = topUsed;
    for (const Symbol* s : top) outer.insert(BaseCppName(s->name));
    for (auto& [function, group] : locals) {
        (void)function;
        std::set<std::string> used;
        NameGroup(group, used, outer);
    }

    // Fields: unique within their record, and never a record's name (a member
    // named like a type changes what the type's name means in the struct).
    std::set<std::string> typeNames;
    for (const Symbol* s : top) {
        if (s->kind == SymbolKind::Type) typeNames.insert(s->cppName);
    }
    FieldNames fields;
    for (const auto& module : program.modules) {
        for (const auto& st : module->stmts) {
            if (st->kind != StmtKind::Type) continue;
            std::vector<const VarDecl*> order;
            for (const VarDecl& d : st->decls) order.push_back(&d);
            std::stable_partition(order.begin(), order.end(),
                                  [](const VarDecl* d) { return IsTextName(d->name); });
            std::set<std::string> bases, used;
            for (const VarDecl* d : order) bases.insert(BaseCppName(d->name));
            auto taken = [&](const std::string& n) {
                return IsReservedCpp(n) || used.count(n) != 0 || typeNames.count(n) != 0;
            };
            std::vector<const VarDecl*> rest;
            for (const VarDecl* d : order) {
                std::string b = BaseCppName(d->name);
                if (taken(b)) {
                    rest.push_back(d);
                    continue;
                }
                used.insert(b);
                fields[{st.get(), Lower(d->name)}] = b;
            }
            for (const VarDecl* d : rest) {
                std::string n = BaseCppName(d->name) + "_";
                while (taken(n) || bases.count(n) != 0) n += "_";
                used.insert(n);
                fields[{st.get(), Lower(d->name)}] = n;
            }
        }
    }
    return fields;
}

}  // namespace tbas
