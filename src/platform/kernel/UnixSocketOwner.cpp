/*
 * Finds who owns a listening abstract unix socket by asking the kernel's socket diagnostics over
 * netlink. ListeningSocketOwner sends one dump request for listening unix sockets, asking for
 * their names and user ids, then reads reply datagrams and hands each record to ReadRecord until
 * one carries the wanted name. ReadRecord walks a record's attributes, collecting the name match
 * and the uid. The netlink descriptor is held by a UniqueFd, so every return closes it.
 */
#include "platform/kernel/UnixSocketOwner.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/kernel/UniqueFd.h"

namespace orvo::kernel {
namespace {

// Header and query sit back to back, so one sendto carries the whole message, and nlmsg_len is the
// size of this struct.
struct Request {
    nlmsghdr header;
    unix_diag_req query;
};

// What one socket's record says: nullopt when it is not the name's, else its owner (nullopt inside
// when the record has no user id).
std::optional<std::optional<uid_t>> ReadRecord(const nlmsghdr* header, std::string_view name) {
    // A message too short for the fixed record is treated as not the name's, before NLMSG_DATA is
    // read.
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) return std::nullopt;
    const auto* record = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    // Bytes of attributes after the fixed record; RTA_OK and RTA_NEXT shrink this as they step, so
    // the walk stops at the message's end.
    int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *record));
    bool matches = false;
    std::optional<uid_t> owner;
    for (auto* attribute = reinterpret_cast<const rtattr*>(record + 1); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const size_t size = RTA_PAYLOAD(attribute);
        // For name "ab" the payload must be 3 bytes, "\0ab"; a path-bound socket's name has no
        // leading NUL and never matches.
        if (attribute->rta_type == UNIX_DIAG_NAME) {
            // An abstract name comes with its leading NUL byte.
            matches =
                size == name.size() + 1 && data[0] == '\0' && std::memcmp(data + 1, name.data(), name.size()) == 0;
        } else if (attribute->rta_type == UNIX_DIAG_UID && size >= sizeof(uint32_t)) {
            // memcpy reads the uid without assuming the payload's alignment.
            uint32_t uid = 0;
            std::memcpy(&uid, data, sizeof uid);
            owner = static_cast<uid_t>(uid);
        }
    }
    // Name and uid are both gathered over the whole walk, so their order among the attributes does
    // not matter.
    if (!matches) return std::nullopt;
    return owner;
}

}  // namespace

std::optional<uid_t> ListeningSocketOwner(std::string_view name) {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return std::nullopt;
    timeval bound{1, 0};  // the kernel answers at once; a second keeps a broken one from holding the caller
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.query.sdiag_family = AF_UNIX;
    // A bitmask of socket states; unix sockets reuse the TCP state numbers, so this bit selects
    // only listening sockets.
    request.query.udiag_states = 1u << TCP_LISTEN;
    request.query.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // A zeroed sockaddr_nl (nl_pid 0) addresses the kernel; a partial send counts as failure.
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request)) {
        return std::nullopt;
    }
    // Aligned so that the netlink headers can be read in place.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        // A signal retries the read; the one-second timeout or an empty read gives nullopt.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        int left = static_cast<int>(got);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // DONE ends the dump, so reaching it means no listening socket had the name.
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return std::nullopt;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            // A set outer optional means the name matched; its owner is returned even when the
            // record had no uid.
            if (const auto owner = ReadRecord(header, name)) return *owner;
        }
    }
}

}  // namespace orvo::kernel
