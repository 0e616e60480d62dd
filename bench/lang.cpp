// Tarnex BASIC: the front end on a generated program of 10,000 lines
// (functions, loops, arrays, records, commands), and the C++ that tarnexc
// makes of bench/lang/work.tbas beside the same functions written by hand
// (bench/lang/hand.cpp, compiled with the same flags). Compare each
// "compiled" row with its "hand" row of the same run: bench_lang holds the
// release build's unit (-O2), bench_lang_debug the development build's
// (-O0 -g, a source position before every statement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "hand.h"
#include "program.h"  // the compiled work.tbas, emitted at build time

#ifdef TARNEX_LANG_BENCH_FRONT
#include "front/frontend.h"
#endif

namespace {

#ifdef TARNEX_LANG_BENCH_FRONT

// One piece of about 50 lines: a record, a global array, a function with
// loops, an IF chain, a SELECT, text and commands, calling the piece before it.
std::string Piece(int k) {
    const std::string n = std::to_string(k);
    // Each step calls the one before it with a - 1, so Step3 ends in "RETURN s + r + Step2(a - 1,
    // b$, r, p)". Piece 0 has nothing before it and adds no call, which ends the chain.
    std::string call = k > 0 ? " + Step" + std::to_string(k - 1) + "(a - 1, b$, r, p)" : "";
    // Every step takes its record as Rec0, because one p is handed down the whole chain from the
    // main program. Rec1 and later are only declared, as more types for the front end to take in.
    const std::string rec = "Rec0";
    // The piece's number goes into each global name, so that pieces joined into one program don't
    // declare a name twice. The constant varies between 10 and 16: piece 9 gets 10 + 9 % 7 = 12.
    return "TYPE Rec" + n +
           "\n"
           "    x, y\n"
           "    name$\n"
           "ENDTYPE\n"
           "GLOBAL grid" +
           n + "(,), total" + n +
           "\n"
           "CONST LIMIT" +
           n + " = " + std::to_string(10 + k % 7) +
           "\n"
           "' piece " +
           n +
           ": loops over an array, a chain of tests, text\n"
           "FUNCTION Step" +
           n + "(a, b$, BYREF r, p AS " + rec +
           ")\n"
           "    LOCAL s = 0, t$ = b$ + \"x\"\n"
           "    LOCAL v(LIMIT" +
           n +
           ")\n"
           "    IF a <= 0 THEN RETURN 0\n"
           "    FOR i = 0 TO LIMIT" +
           n +
           " - 1\n"
           "        v(i) = i * a + p.x\n"
           "        IF v(i) > 5 AND NOT (v(i) = 7) THEN\n"
           "            s = s + v(i) MOD 3\n"
           "        ELSEIF v(i) < 0 OR a = 2 THEN\n"
           "            s = s - 1\n"
           "        ELSE\n"
           "            s = s + SIN(i) * 2 ^ 3\n"
           "        ENDIF\n"
           "    NEXT\n"
           "    WHILE s > 100\n"
           "        s = s / 2\n"
           "    WEND\n"
           "    REPEAT\n"
           "        s = s + 1\n"
           "    UNTIL s >= 3\n"
           "    SELECT a\n"
           "    CASE 1, 2\n"
           "        t$ = t$ + STR$(a) + \" \" + VAL(\"12\")\n"
           "    CASE 3 TO 5\n"
           "        PRINT t$, 10, 20\n"
           "    DEFAULT\n"
           "        r = LEN(t$)\n"
           "    ENDSELECT\n"
           "    p.name$ = t$\n"
           "    p.y = p.y + 1\n"
           "    DIM grid" +
           n +
           "(4, 4)\n"
           "    FOR y = 0 TO 3\n"
           "        FOR x = 0 TO 3\n"
           "            grid" +
           n +
           "(x, y) = x * y - s\n"
           "        NEXT\n"
           "    NEXT\n"
           "    total" +
           n + " = total" + n +
           " + s\n"
           "    RETURN s + r" +
           call +
           "\n"
           "ENDFUNCTION\n"
           "\n";
}

// Adds whole pieces until the text is within 12 lines of the wanted length, then a main program of
// 8 lines, so the result is near `lines` and not exact. A piece has 47 lines: for 10,000 the loop
// stops after 213 pieces at 1 + 213 * 47 = 10,012 lines, and the whole has 10,020. `lines` must be
// above 13, or there is no piece for the main program to call.
std::string LargeProgram(int lines) {
    std::string text = "' a generated program for the front end's benchmark\n";
    int k = 0;
    for (; static_cast<int>(std::count(text.begin(), text.end(), '\n')) < lines - 12; ++k)
        text += Piece(k);
    // k is one past the last piece made, and the last step is the one that reaches all the others
    // through its calls.
    const std::string last = std::to_string(k - 1);
    text +=
        "LOCAL r, p AS Rec0"
        "\n"
        "FOR round = 1 TO 3\n"
        "    r = Step" +
        last +
        "(round, \"go\", r, p)\n"
        "    BLACKSCREEN\n"
        "    PRINT \"round \" + round, 0, 0\n"
        "    SHOWSCREEN\n"
        "NEXT\n"
        "END\n";
    return text;
}

void BM_Front_Analyse(benchmark::State& state) {
    const std::string text = LargeProgram(static_cast<int>(state.range(0)));
    // Serves the text from memory, so no disk access is timed. Only the end of the path is
    // compared, which lets a directory stand in front of the name; every other path counts as a
    // file that isn't there.
    const tbas::FileReader read = [&](const std::string& path) -> std::optional<std::string> {
        if (path.size() >= 9 && path.compare(path.size() - 9, 9, "main.tbas") == 0) return text;
        return std::nullopt;
    };
    {
        // One untimed run first: a mistake in the generated text then shows up with its
        // diagnostics, instead of a time for a program with errors.
        auto program = tbas::Analyse("main.tbas", read);
        if (program->diags.HasErrors()) {
            state.SkipWithError(
                ("the generated program has errors:\n" + program->diags.Render(program->sources))
                    .c_str());
            return;
        }
    }
    for (auto _ : state) {
        // The result goes out of scope in each round, so releasing it is part of the time.
        auto program = tbas::Analyse("main.tbas", read);
        benchmark::DoNotOptimize(program.get());
    }
    // Counted from the text, since the argument is only a target.
    state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Front_Analyse)->Arg(10000)->Unit(benchmark::kMillisecond);

#endif  // TARNEX_LANG_BENCH_FRONT

// ---- compiled against hand-written: each pair computes the same value

using NumberWork = double (*)(double);

// The answer is checked before the timing; after SkipWithError the loop below runs no rounds. Both
// sides count in whole numbers, so they must be exactly equal.
void BM_Sieve(benchmark::State& state, NumberWork work) {
    const double n = static_cast<double>(state.range(0));
    if (work(n) != hand::Sieve(n)) state.SkipWithError("the two sieves disagree");
    for (auto _ : state) benchmark::DoNotOptimize(work(n));
}
// Both rows of a pair need the same argument, or their times can't be compared.
BENCHMARK_CAPTURE(BM_Sieve, compiled, &__TARNEX__::Sieve)->Arg(200000);
BENCHMARK_CAPTURE(BM_Sieve, hand, &hand::Sieve)->Arg(200000);

using GridWork = double (*)(double, double);

void BM_Grid(benchmark::State& state, GridWork work) {
    const double n = static_cast<double>(state.range(0));
    if (work(n, n) != hand::Grid(n, n)) state.SkipWithError("the two grids disagree");
    for (auto _ : state) benchmark::DoNotOptimize(work(n, n));
}
BENCHMARK_CAPTURE(BM_Grid, compiled, &__TARNEX__::Grid)->Arg(300);
BENCHMARK_CAPTURE(BM_Grid, hand, &hand::Grid)->Arg(300);

void BM_Crunch(benchmark::State& state, NumberWork work) {
    const double n = static_cast<double>(state.range(0));
    // The sums have fractions and may be rounded differently, so a relative difference of one
    // millionth is allowed: for a sum of 5,000,000, up to 5.
    if (std::fabs(work(n) - hand::Crunch(n)) > 1e-6 * std::fabs(hand::Crunch(n)))
        state.SkipWithError("the two sums disagree");
    for (auto _ : state) benchmark::DoNotOptimize(work(n));
}
BENCHMARK_CAPTURE(BM_Crunch, compiled, &__TARNEX__::Crunch)->Arg(200000);
BENCHMARK_CAPTURE(BM_Crunch, hand, &hand::Crunch)->Arg(200000);

using TextWork = __TARNEX__::WyStr (*)(double);

void BM_Join(benchmark::State& state, TextWork work) {
    // The largest n that fits is 511, giving 1,022 bytes.
    const double n = static_cast<double>(state.range(0));  // 2n bytes: within a text's 1,023
    // One side is made a std::string so that == compares the characters; two bare c_str() results
    // would compare addresses.
    if (std::string(work(n).c_str()) != hand::Join(n).c_str())
        state.SkipWithError("the two joins disagree");
    for (auto _ : state) benchmark::DoNotOptimize(work(n));
}
BENCHMARK_CAPTURE(BM_Join, compiled, &__TARNEX__::Join_Str)->Arg(500);
BENCHMARK_CAPTURE(BM_Join, hand, &hand::Join)->Arg(500);

}  // namespace
