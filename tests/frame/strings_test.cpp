// String values: operators, number text, string commands, the 1023-character cut.
#include <gtest/gtest.h>
#include <tarnex/wystr.h>

#include <cmath>
#include <string>

using namespace __TARNEX__;

namespace {

// Ten significant digits are kept and trailing zeros dropped. 123456789012 has twelve digits and
// so switches to the exponent form. A float is widened to double first, which brings out its
// rounding error: 0.1f reads 0.1000000015.
TEST(WyStrText, NumbersGetTheirTextForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {640, "640"},
        {-3, "-3"},
        {3.0, "3"},
        {-0.25, "-0.25"},
        {0.5, "0.5"},
        {1.0 / 3, "0.3333333333"},
        {double(0.1f), "0.1000000015"},
        {123456789012.0, "1.23456789e+11"},
        {1e-7, "1e-07"},
    };
    for (const Case& c : cases) EXPECT_STREQ(WyStr(c.value).c_str(), c.text) << c.value;
    EXPECT_STREQ(WyStr(0.1f).c_str(), "0.1000000015");
    EXPECT_STREQ(WyStr(-42).c_str(), "-42");
    // A number is turned into its text before it is measured: 12.5 has four characters.
    EXPECT_EQ(LEN(12.5), 4);
}

TEST(WyStrText, NumberReadsLikeAtof) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"  12.5abc", 12.5}, {"-3e2", -300}, {"abc", 0}, {"", 0}, {"+.5", 0.5}};
    // Reading skips leading blanks and stops at the first character that cannot belong to the
    // number. Text without a number gives 0. Both string types have to agree.
    for (const Case& c : cases) {
        EXPECT_EQ(WyStr(c.text).Number(), c.value) << c.text;
        EXPECT_EQ(CyStr(c.text).Number(), c.value) << c.text;
    }
}

TEST(WyStrOperators, AllArithmeticOperatorsConcatenate) {
    WyStr abc("abc"), x("x");
    EXPECT_STREQ((abc - CyStr("def")).c_str(), "abcdef");
    // A number may stand on either side; it is turned into text and joined in the order written,
    // so this is 2x and no product.
    EXPECT_STREQ((2 * x).c_str(), "2x");
    EXPECT_STREQ((x ^ 0.5).c_str(), "x0.5");
    EXPECT_STREQ((x / 2.5f).c_str(), "x2.5");
    EXPECT_STREQ((CyStr("a") + CyStr("b")).c_str(), "ab");
    EXPECT_STREQ((1.5 + CyStr("y")).c_str(), "1.5y");
    EXPECT_STREQ((abc + "!").c_str(), "abc!");
    EXPECT_STREQ(abc.c_str(), "abc");  // operands are left alone
}

TEST(WyStrOperators, CompoundOperatorsAppend) {
    WyStr s("n=");
    s -= 1;
    s *= 2.5;
    s /= CyStr("/");
    s ^= 0.5f;
    // The pieces are 1, 2.5, a slash and 0.5 in a row: the 12.5 is two appended texts and not a
    // sum.
    EXPECT_STREQ(s.c_str(), "n=12.5/0.5");
    WyStr twice("ab");
    // Source and target are the same string here, so the append must not read text it has just
    // written.
    twice += twice;
    EXPECT_STREQ(twice.c_str(), "abab");
}

TEST(WyStrOperators, ComparisonsYieldOneOrZero) {
    // A comparison returns a string holding 1 or 0 and not a bool, so its text is what gets
    // compared.
    auto b = [](const WyStr& r) { return std::string(r.c_str()); };
    // Against a number the text is read as a number; between two strings the bytes decide.
    EXPECT_EQ(b(WyStr("10") == 10), "1");
    EXPECT_EQ(b(WyStr("abc") == 0), "1");  // the text's number is 0
    EXPECT_EQ(b(WyStr("abc") < CyStr("abd")), "1");
    EXPECT_EQ(b(WyStr("5") > 3), "1");
    EXPECT_EQ(b(3 > WyStr("5")), "0");  // operand order is kept
    EXPECT_EQ(b(WyStr("b") >= WyStr("a")), "1");
    // The byte 0xC8 is 200, above the 97 of the letter a. Read as a signed char it would be -56
    // and sort below.
    EXPECT_EQ(b(WyStr("\xC8") > CyStr("a")), "1");  // unsigned bytes
    EXPECT_EQ(b(CyStr("2.5") <= 2.5f), "1");
    const double nan = std::nan("");
    EXPECT_EQ(b(WyStr("1") == nan), "0");
    EXPECT_EQ(b(WyStr("1") < nan), "0");
    EXPECT_EQ(b(WyStr("1") != nan), "1");
}

TEST(WyStrMembers, TrimRightAndCompare) {
    WyStr s("ok\r\n");
    s.TrimRight();
    EXPECT_STREQ(s.c_str(), "ok");
    // Trimming takes more than blanks and line ends: the byte 0xE9 at the end is removed too, so
    // an accented last letter is lost.
    WyStr high("a\xE9");
    high.TrimRight();
    EXPECT_STREQ(high.c_str(), "a");
    WyStr ctrl("\x01\x02");
    ctrl.TrimRight();
    EXPECT_STREQ(ctrl.c_str(), "");
    EXPECT_LT(WyStr("a").Compare("b"), 0);
    double three = 3;
    EXPECT_EQ(WyStr("2").Compare(three), -1);
    EXPECT_EQ(WyStr("4").Compare(three), 1);
    double nan = std::nan("");
    // NaN is neither below nor above 4, so Compare gives 0. A 0 from Compare is thus no proof of
    // equality, for which the operator == answers 0 with NaN.
    EXPECT_EQ(WyStr("4").Compare(nan), 0);
    WyStr path("a\\b\\c");
    ReverseSlashes(path);
    EXPECT_STREQ(path.c_str(), "a/b/c");
}

// The cut is silent and holds for every way a text can grow here: construction, appending, joining
// two strings of 1000 and padding to a width of 5000.
TEST(WyStrBlock, LongTextsAreCutAt1023) {
    std::string big(3000, 'q');
    WyStr s(big.c_str());
    EXPECT_EQ(LEN(s), 1023);
    s += "more";
    EXPECT_EQ(LEN(s), 1023);
    WyStr half(std::string(1000, 'h').c_str());
    WyStr joined = half + half;
    EXPECT_EQ(LEN(joined), 1023);
    half += half;
    EXPECT_EQ(LEN(half), 1023);
    EXPECT_EQ(LEN(FORMAT_Str(5000, 2, 1.0)), 1023);
}

// Positions count from 0, and start and count are cut to whole numbers: 1.9 and 2.9 act as 1 and
// 2. A count that runs past the end is shortened, while a negative start gives an empty text and
// is not moved to 0.
TEST(StringCommands, Mid) {
    struct Case {
        double start, count;
        const char* want;
    } cases[] = {
        {1, 3, "ell"},         {3, 10, "lo"},    {5, 1, ""}, {-1, 2, ""}, {1, -3, ""},
        {0, 5, "hello"},       {1.9, 2.9, "el"}, {6, 1, ""}, {0, 0, ""},  {std::nan(""), 2, ""},
        {1, std::nan(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MID_Str(CyStr("hello"), c.start, c.count).c_str(), c.want)
            << c.start << "," << c.count;
}

TEST(StringCommands, ChrAscFormat) {
    // Only the low eight bits count: 321 is 256 + 65, the letter A. Code 0 gives an empty text,
    // since a zero byte ends the string.
    EXPECT_STREQ(CHR_Str(321).c_str(), "A");
    EXPECT_STREQ(CHR_Str(0).c_str(), "");
    EXPECT_STREQ(CHR_Str(65.9).c_str(), "A");
    EXPECT_STREQ(CHR_Str(1e300).c_str(), "");  // beyond any integer type: low bits 0
    // ASC returns the byte as a signed value: 200 - 256 = -56.
    EXPECT_EQ(ASC(CHR_Str(200)), -56);
    EXPECT_EQ(ASC(CyStr("")), 0);
    EXPECT_EQ(ASC(CyStr("a")), 97);
    // A negative width pads on the right. A width smaller than the text does not cut it: -12.2
    // keeps its five characters at width 3. The values 2.5 and -12.25 lie exactly halfway and
    // round to the even digit, giving 2 and -12.2.
    struct Case {
        double width, decimals, value;
        const char* want;
    } cases[] = {
        {8, 2, 3.14159, "    3.14"}, {-6, 1, 2, "2.0   "},      {0, 0, 2.5, "2"},
        {3, 1, -12.25, "-12.2"},     {8.9, 2.9, 1, "    1.00"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FORMAT_Str(c.width, c.decimals, c.value).c_str(), c.want) << c.want;
}

}  // namespace
