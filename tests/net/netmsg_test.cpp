// The session protocol's parser: every kind survives a round trip, and every
// malformed message is refused with a reason that names what was wrong.
#include "net/netmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace __TARNEX__;

namespace {

// Sets the fields for all kinds at once, so each test only picks a kind and BuildNetMsg takes what
// that kind carries. The values also have to agree with one another, because the malformed cases
// below start from this message and must break a single rule each.
NetMsg Sample(NetKind kind) {
    NetMsg m;
    m.kind = kind;
    m.sender = 7;
    for (std::size_t i = 0; i < kIdBytes; ++i) {
        m.appId[i] = static_cast<std::uint8_t>(i + 1);
        m.instance[i] = static_cast<std::uint8_t>(0xF0 - i);
    }
    // Has to differ from hostMember, as an Accept that gives the guest the host's number is
    // refused. Both fit in one byte, so an edit of the lowest byte replaces the whole number.
    m.member = 9;
    m.hostMember = 1;
    m.players = 2;
    m.members = 1;
    // Copied by count because the bytes contain zeros, at which a string copy would stop.
    std::memcpy(m.address, "\x7F\x00\x00\x02", 4);
    m.port = 28460;
    m.reason = 2;
    m.owner = 3;
    // The shift binds before the |, giving 3 * 65536 + 42 = 196650: number 42 of member 3. The
    // upper half has to equal owner, or the parser refuses PlayerAdded.
    m.player = 3 << kPlayerShift | 42;
    m.from = 42;
    m.to = 43;
    std::strcpy(m.name, "Pokkel");
    std::strcpy(m.text, "hello there");
    return m;
}

// Kept by hand: a new kind is covered by the round trip and truncation tests only once it is
// listed here, and the "kind 13" case below then needs the next free number.
const NetKind kAllKinds[] = {NetKind::Join,          NetKind::Accept,      NetKind::Refuse,
                             NetKind::CreatePlayer,  NetKind::PlayerAdded, NetKind::DestroyPlayer,
                             NetKind::PlayerRemoved, NetKind::Text,        NetKind::Member,
                             NetKind::MemberGone,    NetKind::Claim,       NetKind::Rejoin};

// An empty result means the message was accepted. A refusal that left its reason empty would look
// the same, so the tests below fail on that too.
std::string Refusal(const std::vector<std::uint8_t>& bytes) {
    NetMsg out;
    NetRefusal why;
    if (ParseNetMsg(bytes.data(), bytes.size(), out, why)) return "";
    return why.text;
}

// Makes the header agree with the vector's present size, low byte first: a body of 1034 bytes
// (0x040A) is stored as 0A 04. Call it after resizing, so that the parser gets past its body
// length check to the one being tested. The vector must hold at least the header, or the
// subtraction wraps round.
void SetBodyLength(std::vector<std::uint8_t>& b) {
    std::size_t body = b.size() - kNetHeaderBytes;
    b[8] = static_cast<std::uint8_t>(body);
    b[9] = static_cast<std::uint8_t>(body >> 8);
}

}  // namespace

TEST(NetMsg, EveryKindSurvivesARoundTrip) {
    for (NetKind kind : kAllKinds) {
        SCOPED_TRACE(NetKindName(static_cast<std::uint8_t>(kind)));
        NetMsg in = Sample(kind);
        std::vector<std::uint8_t> bytes = BuildNetMsg(in);
        NetMsg out;
        NetRefusal why;
        ASSERT_TRUE(ParseNetMsg(bytes.data(), bytes.size(), out, why)) << why.text;
        EXPECT_EQ(out.kind, kind);
        EXPECT_EQ(out.sender, 7u);
        // Encoding the decoded message gives the same bytes: nothing is lost.
        EXPECT_EQ(BuildNetMsg(out), bytes);
    }
    // Equal bytes would also result if builder and parser mixed up the same two fields, so one
    // kind is checked by value; from and to differ for that reason.
    NetMsg text = Sample(NetKind::Text);
    std::vector<std::uint8_t> b = BuildNetMsg(text);
    NetMsg out;
    NetRefusal why;
    ASSERT_TRUE(ParseNetMsg(b.data(), b.size(), out, why));
    EXPECT_EQ(out.from, 42u);
    EXPECT_EQ(out.to, 43u);
    EXPECT_STREQ(out.text, "hello there");
}

TEST(NetMsg, LongestTextsFitAndAreTerminated) {
    struct Case {
        NetKind kind;
        // A pointer to member lets one loop fill either name or text, which works only while both
        // arrays have this same size. The limit a kind allows may be far below it, as for Join.
        char (NetMsg::*field)[kMaxTextBytes + 1];
        std::size_t limit;
        bool longest;  // the longest message of all
    } cases[] = {
        {NetKind::Text, &NetMsg::text, kMaxTextBytes, true},
        {NetKind::Join, &NetMsg::name, kMaxNameBytes, false},
        // Player names may be as long as a string.
        {NetKind::PlayerAdded, &NetMsg::name, kMaxPlayerNameBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NetKindName(static_cast<std::uint8_t>(c.kind)));
        NetMsg m = Sample(c.kind);
        std::memset(m.*c.field, 'x', c.limit);
        (m.*c.field)[c.limit] = '\0';
        std::vector<std::uint8_t> b = BuildNetMsg(m);
        EXPECT_LE(b.size(), kMaxMessageBytes);
        if (c.longest) {
            // For a Text: 10 header bytes, 4 for from, 4 for to, 2 for the length and 1023 of text
            // make 1043.
            EXPECT_EQ(b.size(), kMaxMessageBytes);
        }
        NetMsg out;
        // Filled to its last byte beforehand, so the length measured below is right only if the
        // parser wrote the terminator itself.
        std::memset(out.*c.field, 'y', sizeof(out.*c.field));
        NetRefusal why;
        ASSERT_TRUE(ParseNetMsg(b.data(), b.size(), out, why)) << why.text;
        EXPECT_EQ(std::strlen(out.*c.field), c.limit);
    }
}

// Each case edits a valid message at fixed offsets. The body starts at byte 10, and numbers are
// stored low byte first; in a Text, from is at 10, to at 14, the text's length at 18 and the text
// at 20.
TEST(NetMsg, MalformedMessagesAreRefusedWithWhatWasFound) {
    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    struct Case {
        const char* what;
        NetKind kind;
        Edit edit;
        const char* refusal;  // a part of the reason
    } cases[] = {
        {"bad magic", NetKind::Text, [](auto& b) { b[0] = 'X'; }, "magic 58 4E"},
        {"newer version", NetKind::Text, [](auto& b) { b[2] = 3; },
         "protocol version 3: expected 2"},
        {"kind 0", NetKind::Text, [](auto& b) { b[3] = 0; }, "message kind 0"},
        {"kind 13", NetKind::Text, [](auto& b) { b[3] = 13; }, "message kind 13: expected 1 to 12"},
        {"body length too long", NetKind::Text, [](auto& b) { b[8] += 1; }, "body length"},
        {"body length too short", NetKind::Text, [](auto& b) { b[8] -= 1; }, "body length"},
        {"a byte after the body", NetKind::DestroyPlayer,
         [](auto& b) {
             // The body grows from 4 to 5 bytes and the header says so, which leaves the surplus
             // byte as the only thing to refuse.
             b.push_back(0);
             SetBodyLength(b);
         },
         "1 bytes after the DESTROY_PLAYER body"},
        {"text length beyond the message", NetKind::Text, [](auto& b) { b[18] = 200; },
         "text length 200: only 11 bytes left"},
        {"text length beyond the limit", NetKind::Text,
         [](auto& b) {
             // 0x0400 is 1024, one above the limit. Only 11 bytes follow, yet the reason has to
             // name the limit, so the parser must compare with the limit before it looks at what
             // is left.
             b[18] = 0x00;
             b[19] = 0x04;
         },
         "text length 1024: expected at most 1023"},
        {"player name beyond the limit", NetKind::CreatePlayer,
         [](auto& b) {
             b[14] = 0x00;
             b[15] = 0x04;
         },
         "player name length 1024: expected at most 1023"},
        {"session name beyond the limit", NetKind::Join,
         [](auto& b) {
             // The name's length follows the 16 identifier bytes, at 10 + 16 = 26; 0x0103 is 259,
             // one too many.
             b[26] = 0x03;
             b[27] = 0x01;
         },
         "session name length 259: expected at most 258"},
        {"zero byte in a name", NetKind::Join, [](auto& b) { b[kNetHeaderBytes + 16 + 2 + 3] = 0; },
         "session name: zero byte at 3"},
        {"zero byte in a text", NetKind::Text, [](auto& b) { b[20] = 0; }, "text: zero byte at 0"},
        {"text from player 0", NetKind::Text, [](auto& b) { std::memset(&b[10], 0, 4); },
         "from player 0"},
        {"destroy player 0", NetKind::DestroyPlayer, [](auto& b) { std::memset(&b[10], 0, 4); },
         "player 0"},
        {"added player without owner", NetKind::PlayerAdded,
         [](auto& b) { std::memset(&b[14], 0, 4); }, "of member 0"},
        {"accept naming the guest as the host", NetKind::Accept, [](auto& b) { b[10] = 1; },
         "host member 1: expected 1 to 32767, not the guest's own"},
        {"accept of member 0", NetKind::Accept, [](auto& b) { b[10] = 0; }, "member 0"},
        {"a player outside its owner's numbers", NetKind::PlayerAdded, [](auto& b) { b[14] = 4; },
         "of member 4: expected member * 65536 + 1 to 65535"},
        {"a claim of player number 0 of its member", NetKind::Claim,
         [](auto& b) { std::memset(&b[10], 0, 2); }, "expected member * 65536 + 1 to 65535"},
        {"a member at port 0", NetKind::Member, [](auto& b) { std::memset(&b[18], 0, 2); },
         "at port 0"},
        {"refusal reason 0", NetKind::Refuse, [](auto& b) { b[10] = 0; }, "refusal reason 0"},
        {"refusal reason 200", NetKind::Refuse, [](auto& b) { b[10] = 200; }, "refusal reason 200"},
        {"oversized", NetKind::Text,
         [](auto& b) {
             // One byte over the limit, padded with zeros. The reason must be the size, not the
             // padding left after the text.
             b.resize(kMaxMessageBytes + 1);
             SetBodyLength(b);
         },
         "expected at most 1043"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b = BuildNetMsg(Sample(c.kind));
        c.edit(b);
        std::string why = Refusal(b);
        // An accepted message fails here as well, since its empty reason contains none of the
        // expected parts.
        EXPECT_NE(why.find(c.refusal), std::string::npos) << "refusal: \"" << why << "\"";
    }
}

TEST(NetMsg, EveryTruncatedPrefixIsRefused) {
    for (NetKind kind : kAllKinds) {
        std::vector<std::uint8_t> whole = BuildNetMsg(Sample(kind));
        // Starts with no bytes at all, where data() may be null. Below 10 bytes the header is
        // incomplete; from there on its body length no longer matches.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            std::vector<std::uint8_t> prefix(whole.begin(),
                                             whole.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_NE(Refusal(prefix), "")
                << NetKindName(static_cast<std::uint8_t>(kind)) << " cut to " << n;
        }
        // A prefix whose header is made to agree is still refused by the body's own lengths.
        for (std::size_t n = kNetHeaderBytes; n < whole.size(); ++n) {
            std::vector<std::uint8_t> prefix(whole.begin(),
                                             whole.begin() + static_cast<std::ptrdiff_t>(n));
            // The first round declares a body of 0 bytes. The test therefore demands that no kind
            // has an empty body or an optional field at its end.
            SetBodyLength(prefix);
            EXPECT_NE(Refusal(prefix), "")
                << NetKindName(static_cast<std::uint8_t>(kind)) << " body cut to " << n;
        }
    }
}
