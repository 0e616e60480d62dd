// The session protocol's encoder and parser.
#include "net/netmsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/printfcheck.h"

namespace __TARNEX__ {

// {126E6180-D307-11D0-9C4F-00A0C905425E}, in the order it is written.
const std::uint8_t kNetApplicationId[kIdBytes] = {0x12, 0x6E, 0x61, 0x80, 0xD3, 0x07, 0x11, 0xD0,
                                                  0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E};

namespace {

// A bounded reader over one message; every read checks what is left first.
class Reader {
public:
    // The reader keeps the caller's pointer and copies nothing, so the message bytes must outlive
    // it. The reads work as a cursor: each success moves m_p forward and shrinks m_left by the
    // same amount.
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}

    std::size_t Left() const { return m_left; }

    // On failure neither the value nor the position changes. The same holds for the wider reads
    // below, which is why their callers can still report Left() as the count that was too small.
    bool U8(std::uint8_t& v) {
        if (m_left < 1) return false;
        v = m_p[0];
        Skip(1);
        return true;
    }
    bool U16(std::uint16_t& v) {
        if (m_left < 2) return false;
        v = static_cast<std::uint16_t>(m_p[0] | m_p[1] << 8);
        Skip(2);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (m_left < 4) return false;
        // Each byte is widened to 32 unsigned bits before shifting. Without the cast the bytes
        // would be promoted to int, and a top byte of 0x80 or more would be shifted into the sign
        // bit.
        v = static_cast<std::uint32_t>(m_p[0]) | static_cast<std::uint32_t>(m_p[1]) << 8 |
            static_cast<std::uint32_t>(m_p[2]) << 16 | static_cast<std::uint32_t>(m_p[3]) << 24;
        Skip(4);
        return true;
    }
    bool Bytes(std::uint8_t* out, std::size_t n) {
        if (m_left < n) return false;
        std::memcpy(out, m_p, n);
        Skip(n);
        return true;
    }
    const std::uint8_t* Here() const { return m_p; }
    // Has no check of its own: n must not exceed Left(), or m_left would wrap to a huge value and
    // every later bounds check would pass. The reads above test first, and ReadText compares its
    // length with Left() before it calls this.
    void Skip(std::size_t n) {
        m_p += n;
        m_left -= n;
    }

private:
    const std::uint8_t* m_p;
    std::size_t m_left;
};

// The result is false in every case, so a parser can fill in the reason and fail in one return
// statement. vsnprintf cuts the reason to the size of why.text, terminator included.
TARNEX_PRINTF(2, 3) bool Refuse(NetRefusal& why, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why.text, sizeof why.text, format, args);
    va_end(args);
    return false;
}

bool ReadU32(Reader& r, std::uint32_t& v, const char* field, NetRefusal& why) {
    if (r.U32(v)) return true;
    return Refuse(why, "%s: %zu bytes left, expected 4", field, r.Left());
}

bool ReadU16(Reader& r, std::uint16_t& v, NetRefusal& why) {
    if (r.U16(v)) return true;
    return Refuse(why, "%zu bytes left, expected 2", r.Left());
}

// The four bytes are copied in the order they arrive and are not assembled into a number, so no
// byte order is applied to the address.
bool ReadAddress(Reader& r, std::uint8_t* address, NetRefusal& why) {
    if (r.Bytes(address, 4)) return true;
    return Refuse(why, "address: %zu bytes left, expected 4", r.Left());
}

// Accepts 1 to 32767. Zero is excluded because it stands for a machine that has no number yet, and
// the upper bound keeps member << kPlayerShift below 2^31.
bool ValidMember(std::uint32_t member) {
    return member != 0 && member <= kMaxMember;
}

// The high 16 bits must name the owner and the low 16 bits must hold a count of at least 1. For
// owner 3, player 196609 (3 * 65536 + 1) passes, while 196608 fails because its count is 0, and
// 131073 fails because it belongs to member 2.
bool ValidPlayer(std::uint32_t player, std::uint32_t owner) {
    return ValidMember(owner) && player >> kPlayerShift == owner && (player & 0xFFFF) != 0;
}

bool ReadId(Reader& r, std::uint8_t* id, const char* field, NetRefusal& why) {
    if (r.Bytes(id, kIdBytes)) return true;
    return Refuse(why, "%s: %zu bytes left, expected %zu", field, r.Left(), kIdBytes);
}

// A length-prefixed text into `out` (capacity limit + 1), zero-terminated.
bool ReadText(Reader& r, char* out, std::size_t limit, const char* field, NetRefusal& why) {
    std::uint16_t len = 0;
    if (!r.U16(len)) return Refuse(why, "%s length: %zu bytes left, expected 2", field, r.Left());
    // The limit protects `out`, which has room for limit bytes and the terminator. The next check
    // protects the input, and it must come before memchr and memcpy touch len bytes of it.
    if (len > limit)
        return Refuse(why, "%s length %u: expected at most %zu", field, unsigned{len}, limit);
    if (len > r.Left())
        return Refuse(why, "%s length %u: only %zu bytes left", field, unsigned{len}, r.Left());
    // A zero byte inside the text would make the C string in `out` shorter than the length sent,
    // so the two sides could disagree on the name. A length of 0 finds nothing here and gives an
    // empty string.
    const void* zero = std::memchr(r.Here(), 0, len);
    if (zero)
        return Refuse(why, "%s: zero byte at %td, expected none", field,
                      static_cast<const std::uint8_t*>(zero) - r.Here());
    std::memcpy(out, r.Here(), len);
    out[len] = '\0';
    r.Skip(len);
    return true;
}

void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    // Lowest byte first, the reverse of Reader::U32: 0x00030001 goes out as 01 00 03 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<std::uint8_t>& b, const std::uint8_t* id) {
    b.insert(b.end(), id, id + kIdBytes);
}

void PutText(std::vector<std::uint8_t>& b, const char* text, std::size_t limit) {
    // strnlen looks at no more than limit bytes, so a longer text is cut without an error. The
    // limits passed in this file are 258 and 1023, so the length fits the 16-bit prefix.
    std::size_t len = strnlen(text, limit);
    PutU16(b, static_cast<std::uint16_t>(len));
    b.insert(b.end(), text, text + len);
}

}  // namespace

// The table is indexed by the number of the kind, so its order must follow NetKind. A new kind
// needs an entry here, a higher kNetKindLast, and a case in both ReadBody and BuildNetMsg.
const char* NetKindName(std::uint8_t kind) {
    static const char* const names[] = {"?",
                                        "JOIN",
                                        "ACCEPT",
                                        "REFUSE",
                                        "CREATE_PLAYER",
                                        "PLAYER_ADDED",
                                        "DESTROY_PLAYER",
                                        "PLAYER_REMOVED",
                                        "TEXT",
                                        "MEMBER",
                                        "MEMBER_GONE",
                                        "CLAIM",
                                        "REJOIN"};
    return kind >= kNetKindFirst && kind <= kNetKindLast ? names[kind] : names[0];
}

namespace {

// The header: magic, version, a known kind, and a body length that matches.
bool ReadHeader(Reader& r, std::size_t size, NetMsg& out, NetRefusal& why) {
    if (size < kNetHeaderBytes)
        return Refuse(why, "message of %zu bytes: expected a header of %zu", size, kNetHeaderBytes);
    if (size > kMaxMessageBytes)
        return Refuse(why, "message of %zu bytes: expected at most %zu", size, kMaxMessageBytes);
    // The results of the header reads below are not checked, because size is already known to
    // cover all ten bytes: 2 magic, 1 version, 1 kind, 4 sender and 2 length.
    std::uint8_t m0 = 0, m1 = 0, version = 0, kind = 0;
    std::uint16_t bodyLen = 0;
    r.U8(m0);
    r.U8(m1);
    if (m0 != kNetMagic0 || m1 != kNetMagic1)
        return Refuse(why, "magic %02X %02X: expected 54 4E (\"TN\")", unsigned{m0}, unsigned{m1});
    r.U8(version);
    if (version != kNetVersion)
        return Refuse(why, "protocol version %u: expected %u", unsigned{version},
                      unsigned{kNetVersion});
    r.U8(kind);
    // This range check is what allows the cast to NetKind below, and it ensures that the switch in
    // ReadBody meets only kinds it has a case for.
    if (kind < kNetKindFirst || kind > kNetKindLast)
        return Refuse(why, "message kind %u: expected %u to %u", unsigned{kind},
                      unsigned{kNetKindFirst}, unsigned{kNetKindLast});
    // The sender is taken without a range check; 0 is legitimate in a JOIN.
    r.U32(out.sender);
    r.U16(bodyLen);
    // The header is consumed by now, so Left() is the real body size. A 30-byte message must state
    // 20; a smaller or larger number is refused.
    if (bodyLen != r.Left())
        return Refuse(why, "body length %u: the message carries %zu bytes", unsigned{bodyLen},
                      r.Left());
    out.kind = static_cast<NetKind>(kind);
    return true;
}

// The body of its kind, and what each kind requires of its fields.
bool ReadBody(Reader& r, NetMsg& out, NetRefusal& why) {
    // Kinds that carry no name or text still leave both as empty strings, even if the caller
    // reuses a NetMsg. Other fields that the kind does not carry keep their earlier values.
    out.name[0] = out.text[0] = '\0';
    bool ok = true;
    switch (out.kind) {
        case NetKind::Join:
            // The application id is only read here, not compared with kNetApplicationId.
            // ReadSearchHead, in contrast, rejects a foreign id itself.
            ok = ReadId(r, out.appId, "application id", why) &&
                 ReadText(r, out.name, kMaxNameBytes, "session name", why);
            break;
        case NetKind::Accept:
            ok = ReadU32(r, out.member, "member", why) &&
                 ReadU32(r, out.hostMember, "host member", why) &&
                 ReadId(r, out.instance, "session instance", why) && ReadU16(r, out.players, why) &&
                 ReadU16(r, out.members, why) &&
                 ReadText(r, out.name, kMaxNameBytes, "session name", why);
            // The range checks run only when every read succeeded. Otherwise they would judge
            // unread fields and overwrite the reason already stored in `why`.
            if (ok && !ValidMember(out.member))
                return Refuse(why, "member %u: expected 1 to %u", out.member, kMaxMember);
            if (ok && (!ValidMember(out.hostMember) || out.hostMember == out.member))
                return Refuse(why, "host member %u: expected 1 to %u, not the guest's own",
                              out.hostMember, kMaxMember);
            break;
        case NetKind::Refuse:
            if (!r.U8(out.reason)) return Refuse(why, "REFUSE: no reason byte");
            if (out.reason < 1 || out.reason > kNetRefuseReasonLast)
                return Refuse(why, "refusal reason %u: expected 1 to %u", unsigned{out.reason},
                              unsigned{kNetRefuseReasonLast});
            break;
        case NetKind::CreatePlayer:
        case NetKind::Claim:
        case NetKind::PlayerAdded:
            // The && chain reads the fields in wire order and stops at the first failure. Only
            // PLAYER_ADDED has an owner between the player and the name; for the other two kinds
            // that read is skipped.
            ok = ReadU32(r, out.player, "player", why) &&
                 (out.kind != NetKind::PlayerAdded || ReadU32(r, out.owner, "owner", why)) &&
                 ReadText(r, out.name, kMaxPlayerNameBytes, "player name", why);
            // CREATE_PLAYER and CLAIM send no owner, so it is derived from the player number to
            // share the check below. Player 0x80000001 gives owner 32768, which is above
            // kMaxMember and is refused.
            if (ok && out.kind != NetKind::PlayerAdded) out.owner = out.player >> kPlayerShift;
            if (ok && !ValidPlayer(out.player, out.owner))
                return Refuse(why, "player %u of member %u: expected member * 65536 + 1 to 65535",
                              out.player, out.owner);
            // The derived owner served only the check and its message. It is cleared so that a
            // nonzero owner in an accepted message comes only from a PLAYER_ADDED.
            if (out.kind != NetKind::PlayerAdded) out.owner = 0;
            break;
        case NetKind::DestroyPlayer:
        case NetKind::PlayerRemoved:
            ok = ReadU32(r, out.player, "player", why);
            // Only 0 is refused; the member and count parts of the number are not checked as they
            // are for the kinds above.
            if (ok && out.player == 0) return Refuse(why, "player 0: expected a player's number");
            break;
        case NetKind::Member:
            ok = ReadU32(r, out.member, "member", why) && ReadAddress(r, out.address, why) &&
                 ReadU16(r, out.port, why);
            if (ok && (!ValidMember(out.member) || out.port == 0))
                return Refuse(why, "member %u at port %u: expected 1 to %u, a port above 0",
                              out.member, unsigned{out.port}, kMaxMember);
            break;
        case NetKind::MemberGone:
            ok = ReadU32(r, out.member, "member", why);
            if (ok && !ValidMember(out.member))
                return Refuse(why, "member %u: expected 1 to %u", out.member, kMaxMember);
            break;
        case NetKind::Rejoin:
            ok = ReadId(r, out.instance, "session instance", why);
            break;
        case NetKind::Text:
            ok = ReadU32(r, out.from, "from", why) && ReadU32(r, out.to, "to", why) &&
                 ReadText(r, out.text, kMaxTextBytes, "text", why);
            // Only `from` must be nonzero. A `to` of 0 is valid and addresses all players.
            if (ok && out.from == 0)
                return Refuse(why, "from player 0: expected the sending player");
            break;
    }
    return ok;
}

}  // namespace

bool ParseNetMsg(const std::uint8_t* data, std::size_t size, NetMsg& out, NetRefusal& why) {
    Reader r(data, size);
    if (!ReadHeader(r, size, out, why) || !ReadBody(r, out, why)) return false;
    // The header's length already matches the datagram, so bytes left here mean that the body is
    // longer than the fields of its kind.
    if (r.Left() != 0)
        return Refuse(why, "%zu bytes after the %s body: expected none", r.Left(),
                      NetKindName(static_cast<std::uint8_t>(out.kind)));
    return true;
}

// Fields are written without the range checks of ParseNetMsg, so a caller that leaves a required
// member, port or reason at 0 gets a message the receiver refuses.
std::vector<std::uint8_t> BuildNetMsg(const NetMsg& msg) {
    std::vector<std::uint8_t> b;
    b.reserve(kMaxMessageBytes);
    b.push_back(kNetMagic0);
    b.push_back(kNetMagic1);
    b.push_back(kNetVersion);
    b.push_back(static_cast<std::uint8_t>(msg.kind));
    PutU32(b, msg.sender);
    PutU16(b, 0);  // body length, filled in below
    // Each case must write its fields in the order and width in which ReadBody reads them.
    switch (msg.kind) {
        case NetKind::Join:
            PutId(b, msg.appId);
            PutText(b, msg.name, kMaxNameBytes);
            break;
        case NetKind::Accept:
            PutU32(b, msg.member);
            PutU32(b, msg.hostMember);
            PutId(b, msg.instance);
            PutU16(b, msg.players);
            PutU16(b, msg.members);
            PutText(b, msg.name, kMaxNameBytes);
            break;
        case NetKind::Refuse:
            b.push_back(msg.reason);
            break;
        case NetKind::CreatePlayer:
        case NetKind::Claim:
            PutU32(b, msg.player);
            PutText(b, msg.name, kMaxPlayerNameBytes);
            break;
        case NetKind::PlayerAdded:
            PutU32(b, msg.player);
            PutU32(b, msg.owner);
            PutText(b, msg.name, kMaxPlayerNameBytes);
            break;
        case NetKind::Member:
            PutU32(b, msg.member);
            b.insert(b.end(), msg.address, msg.address + 4);
            PutU16(b, msg.port);
            break;
        case NetKind::MemberGone:
            PutU32(b, msg.member);
            break;
        case NetKind::Rejoin:
            PutId(b, msg.instance);
            break;
        case NetKind::DestroyPlayer:
        case NetKind::PlayerRemoved:
            PutU32(b, msg.player);
            break;
        case NetKind::Text:
            PutU32(b, msg.from);
            PutU32(b, msg.to);
            PutText(b, msg.text, kMaxTextBytes);
            break;
    }
    // The length is known only once the body is written, so the two placeholder bytes at offsets 8
    // and 9 are patched now. The longest body, 1033 bytes, is stored as 09 04.
    std::size_t body = b.size() - kNetHeaderBytes;
    b[8] = static_cast<std::uint8_t>(body);
    b[9] = static_cast<std::uint8_t>(body >> 8);
    return b;
}

// ---- The local-network search ------------------------------------------------

namespace {

// Writes the 24 bytes that probes and answers share; only the kind letter, 'Q' or 'A', tells them
// apart.
void PutSearchHead(std::vector<std::uint8_t>& b, char kind, std::uint32_t nonce) {
    b.insert(b.end(), {'T', 'N', static_cast<std::uint8_t>(kind), kNetVersion});
    PutId(b, kNetApplicationId);
    PutU32(b, nonce);
}

// The nonce of a probe or answer of this application's protocol.
bool ReadSearchHead(Reader& r, char kind, std::uint32_t& nonce) {
    std::uint8_t head[4], app[kIdBytes];
    // The || chain looks at head only after Bytes has filled it, so a datagram shorter than four
    // bytes is rejected without reading uninitialized memory.
    if (!r.Bytes(head, 4) || head[0] != 'T' || head[1] != 'N' || head[2] != kind ||
        head[3] != kNetVersion)
        return false;
    return r.Bytes(app, kIdBytes) && std::memcmp(app, kNetApplicationId, kIdBytes) == 0 &&
           r.U32(nonce);
}

}  // namespace

std::vector<std::uint8_t> BuildProbe(std::uint32_t nonce, const char* sessionName) {
    std::vector<std::uint8_t> b;
    PutSearchHead(b, 'Q', nonce);
    PutText(b, sessionName, kMaxNameBytes);
    return b;
}

// `name` needs room for kMaxNameBytes + 1 characters. The outputs count only when the result is
// true: nonce is already set if the name then fails, and both are set if trailing bytes cause the
// failure.
bool ParseProbe(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce, char* name) {
    Reader r(data, size);
    NetRefusal why;
    return ReadSearchHead(r, 'Q', nonce) && ReadText(r, name, kMaxNameBytes, "session name", why) &&
           r.Left() == 0;
}

// Same layout as BuildProbe, so an answer carrying the same session name as the probe has exactly
// its size.
std::vector<std::uint8_t> BuildAnswer(std::uint32_t nonce, const char* sessionName) {
    std::vector<std::uint8_t> b;
    PutSearchHead(b, 'A', nonce);
    PutText(b, sessionName, kMaxNameBytes);
    return b;
}

bool ParseAnswer(const std::uint8_t* data, std::size_t size, std::uint32_t nonce, char* name) {
    Reader r(data, size);
    std::uint32_t got = 0;
    NetRefusal why;
    // The nonce is compared before the name is read, so an answer to another probe leaves `name`
    // untouched.
    return ReadSearchHead(r, 'A', got) && got == nonce &&
           ReadText(r, name, kMaxNameBytes, "session name", why) && r.Left() == 0;
}

}  // namespace __TARNEX__
