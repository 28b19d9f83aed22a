/*
 * Runs one SSH call in a helper process. SshCallCommand builds the helper's arguments,
 * ParseSshCallArguments checks them on the other side, and RunSshCall speaks SSH with libssh over
 * a socket that is already connected. The call goes in order through the host-key check, the
 * login, a channel with a pty and a shell, one SshConnectedMark byte on the line, then Relay until
 * either side ends. Prompts and messages reach the caller through a LoginLine on the caller's
 * line, and a failure returns 1.
 */
#include "vrmodem/ssh_call.h"

#include <libssh/libssh.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/descriptor_io.h"
#include "platform/fd_io.h"
#include "vrmodem/known_hosts_file.h"
#include "vrmodem/login_line.h"
#include "vrmodem/modem_directory.h"

namespace {

// How often a failed password or keyboard-interactive login may be tried again in one call.
constexpr int LoginTries = 3;
// While relaying, how long a wait may last before libssh's own buffers are looked at again.
constexpr int RelayPollMs = 200;

// Disconnects before freeing; as a unique_ptr deleter it runs on each return of RunSshCall after
// ssh_new succeeds.
struct SessionCloser {
    void operator()(ssh_session s) const
    {
        ssh_disconnect(s);
        ssh_free(s);
    }
};
using Session = std::unique_ptr<ssh_session_struct, SessionCloser>;

std::string HomeDirectory()
{
    // An unset or empty HOME falls back to "/", so the paths become "/.ssh" and
    // "/.ssh/known_hosts".
    const char *home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string UsersKnownHosts() { return HomeDirectory() + "/.ssh/known_hosts"; }

// "SHA256:..." of a key, as OpenSSH prints it.
std::string Fingerprint(ssh_key key)
{
    unsigned char *hash = nullptr;
    size_t length = 0;
    // Any failure reads "(unknown)" so the warning can still be shown; the hash is freed after its
    // text is made.
    if (!key || ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0)
        return "(unknown)";
    char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    std::string result = text ? text : "(unknown)";
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
    return result;
}

std::string OfferedFingerprint(ssh_session session)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        return "(unknown)";
    std::string result = Fingerprint(key);
    ssh_key_free(key);
    return result;
}

// How the host is named in known_hosts: "host", or "[host]:port" off port 22.
std::string KnownHostName(const SshCallOptions &options)
{
    // Port 22 gives "host"; port 2222 gives "[host]:2222", the form known_hosts uses off the
    // default port.
    if (options.port == 22)
        return options.host;
    return "[" + options.host + "]:" + std::to_string(options.port);
}

bool NamesHost(const std::string &patterns, const std::string &name)
{
    // Each comma-separated name is compared exactly, so wildcard and negated patterns never match
    // here.
    std::istringstream list(patterns);
    for (std::string pattern; std::getline(list, pattern, ',');)
        if (pattern == name)
            return true;
    return false;
}

// The fingerprint of the key file holds for the host, preferring one of the offered key's
// type; hashed entries cannot be read back, so they are named by their place.
std::string KnownFingerprint(ssh_session session, const SshCallOptions &options, const std::string &file)
{
    // Used only for the changed-key warning. Each matching entry replaces result, and the loop
    // stops at the first of the offered key's type; a hashed entry just names its place, such as
    // "(hashed entry at file:12)", until a readable match replaces it.
    ssh_key offered = nullptr;
    ssh_get_server_publickey(session, &offered);
    std::ifstream in(file);
    std::string line, result = "(unknown)";
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string hosts, type, base64;
        // Lines with fewer than three words, comments and marker lines are skipped.
        if (!(words >> hosts >> type >> base64) || hosts[0] == '#' || hosts[0] == '@')
            continue;
        if (hosts.rfind("|1|", 0) == 0) {
            result = "(hashed entry at " + file + ":" + std::to_string(number) + ")";
            continue;
        }
        ssh_key key = nullptr;
        if (!NamesHost(hosts, KnownHostName(options)) ||
            ssh_pki_import_pubkey_base64(base64.c_str(), ssh_key_type_from_name(type.c_str()), &key) != SSH_OK)
            continue;
        result = Fingerprint(key);
        bool sameType = offered && ssh_key_type(key) == ssh_key_type(offered);
        ssh_key_free(key);
        if (sameType)
            break;
    }
    ssh_key_free(offered);
    return result;
}

enum class KeyCheck { Known, Changed, Unknown, Failed };

// The host's key against one known-hosts file.
KeyCheck CheckIn(ssh_session session, const std::string &file)
{
    // The session is pointed at one file at a time, so each check answers for that file alone.
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, file.c_str());
    switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK: return KeyCheck::Known;
    case SSH_KNOWN_HOSTS_CHANGED:
    // A key of another type on file for the host counts as changed, the same as a different key.
    case SSH_KNOWN_HOSTS_OTHER: return KeyCheck::Changed;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: return KeyCheck::Unknown;
    default: return KeyCheck::Failed;
    }
}

// The host key is checked as OpenSSH checks it: a known key passes silently, a changed one
// ends the call, and an unknown one is shown and stored only when the user says "yes".
bool VerifyHostKey(ssh_session session, const SshCallOptions &options, LoginLine &line)
{
    // The user's file first, then vrmodem's own; a key changed in either refuses the call.
    std::vector<std::string> files{UsersKnownHosts()};
    // vrmodem's own file goes last, so files.back() stores a newly trusted key there when it is
    // given, and otherwise in the user's file.
    if (!options.knownHosts.empty())
        files.push_back(options.knownHosts);
    for (const std::string &file : files) {
        KeyCheck check = CheckIn(session, file);
        if (check == KeyCheck::Known)
            return true;
        if (check == KeyCheck::Changed) {
            line.Say("\n@@@ WARNING: HOST KEY FOR " + options.host + " HAS CHANGED @@@\n"
                     "Offered key: " + OfferedFingerprint(session) + "\n"
                     "Known key:   " + KnownFingerprint(session, options, file) + " (in " + file + ")\n"
                     "Someone may be listening in on the call. It is refused.\n");
            return false;
        }
        if (check == KeyCheck::Failed) {
            line.Say("\nThe host key of " + options.host + " cannot be checked: " +
                     ssh_get_error(session) + "\n");
            return false;
        }
    }
    line.Say("\nThe host key of " + options.host + " is not known.\n"
             "Its fingerprint is " + OfferedFingerprint(session) + ".\n");
    std::string answer;
    // Any answer other than yes or no, in all lower or all upper case, asks again; a failed Ask
    // ends the call untrusted.
    for (;;) {
        if (!line.Ask("Trust this host key (yes/no)? ", true, answer))
            return false;
        if (answer == "yes" || answer == "YES")
            break;
        if (answer == "no" || answer == "NO") {
            line.Say("Host key not trusted.\n");
            return false;
        }
    }
    char *entry = nullptr;
    if (ssh_session_export_known_hosts_entry(session, &entry) != SSH_OK) {
        line.Say("The host key cannot be stored: " + std::string(ssh_get_error(session)) + "\n");
        return false;
    }
    std::string error = AddKnownHost(files.back(), entry);
    ssh_string_free_char(entry);
    if (!error.empty()) {
        line.Say("The host key cannot be stored: " + error + "\n");
        return false;
    }
    line.Say("Stored in " + files.back() + ".\n");
    return true;
}

bool KeyboardInteractive(ssh_session session, LoginLine &line)
{
    // Each SSH_AUTH_INFO round shows the server's name and instruction and asks every prompt,
    // echoing only where the server allows it; the loop ends on any other result, and only success
    // logs in.
    int rc = ssh_userauth_kbdint(session, nullptr, nullptr);
    while (rc == SSH_AUTH_INFO) {
        std::string name = ssh_userauth_kbdint_getname(session);
        std::string instruction = ssh_userauth_kbdint_getinstruction(session);
        if (!name.empty())
            line.Say(name + "\n");
        if (!instruction.empty())
            line.Say(instruction + "\n");
        int prompts = ssh_userauth_kbdint_getnprompts(session);
        for (int i = 0; i < prompts; ++i) {
            char echo = 0;
            const char *prompt = ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
            std::string answer;
            if (!line.Ask(prompt ? prompt : "", echo != 0, answer))
                return false;
            ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), answer.c_str());
            // Once the answer has been handed to libssh, this copy is overwritten with NULs.
            answer.assign(answer.size(), '\0');
        }
        rc = ssh_userauth_kbdint(session, nullptr, nullptr);
    }
    return rc == SSH_AUTH_SUCCESS;
}

bool Password(ssh_session session, const SshCallOptions &options, LoginLine &line)
{
    std::string password;
    if (!line.Ask(options.user + "@" + options.host + "'s password: ", false, password))
        return false;
    int rc = ssh_userauth_password(session, nullptr, password.c_str());
    // The password is overwritten with NULs right after use, whatever the result.
    password.assign(password.size(), '\0');
    return rc == SSH_AUTH_SUCCESS;
}

// "none" first (many boards take any name), then the user's agent and keys, then
// keyboard-interactive and password with the prompts on the caller's line.
bool LogIn(ssh_session session, const SshCallOptions &options, LoginLine &line)
{
    if (ssh_userauth_none(session, nullptr) == SSH_AUTH_SUCCESS)
        return true;
    // The method list is read only after "none" has failed, since that refusal is where the server
    // names its methods.
    int methods = ssh_userauth_list(session, nullptr);
    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) &&
        ssh_userauth_publickey_auto(session, nullptr, nullptr) == SSH_AUTH_SUCCESS)
        return true;
    // Keyboard-interactive comes before password when the server offers both. Each try counts
    // against LoginTries, so three refusals end the login, and a server that has closed the
    // connection ends it at once.
    for (int attempt = 0; attempt < LoginTries; ++attempt) {
        if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            if (KeyboardInteractive(session, line))
                return true;
        } else if (methods & SSH_AUTH_METHOD_PASSWORD) {
            if (Password(session, options, line))
                return true;
        } else {
            break;
        }
        if (ssh_is_connected(session) == 0)
            break;
        line.Say("Permission denied, please try again.\n");
    }
    line.Say("Login refused by " + options.host + ".\n");
    return false;
}

// Carries the call: what the caller types goes to the channel, what the host sends goes to
// the caller, byte for byte, until either side ends.
void Relay(ssh_channel channel, ssh_session session, int lineIn, int lineOut)
{
    char buffer[16384];
    PollSet set;
    while (!ssh_channel_is_eof(channel) && !ssh_channel_is_closed(channel)) {
        // ssh_channel_poll finds data libssh already holds, which polling the socket cannot show;
        // then the wait is 0, so that data is read at once.
        bool waiting = ssh_channel_poll(channel, 0) > 0;
        set.Clear();
        int lineSlot = set.Add(lineIn, POLLIN);
        int hostSlot = set.Add(ssh_get_fd(session), POLLIN);
        set.Wait(waiting ? 0 : RelayPollMs);
        if (set.Events(lineSlot)) {
            // The end of the caller's input or a short write to the channel ends the relay.
            long n = ReadUpTo(lineIn, buffer, sizeof buffer);
            if (n <= 0)
                return;
            if (ssh_channel_write(channel, buffer, static_cast<uint32_t>(n)) != n)
                return;
        }
        if (waiting || set.Events(hostSlot)) {
            for (;;) {
                // Reads without blocking until nothing is left: SSH_ERROR or a failed write to the
                // line ends the relay, and 0 only ends this round.
                int n = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, 0);
                if (n == SSH_ERROR)
                    return;
                if (n <= 0)
                    break;
                if (!WriteAllQuietly(lineOut, buffer, static_cast<size_t>(n)))
                    return;
            }
        }
    }
}

}

std::vector<std::string> SshCallCommand(const std::string &program, const SshCallOptions &options)
{
    // Nine words in a fixed order that ParseSshCallArguments reads back by position; an empty
    // known-hosts file stays an empty argument.
    return {program, "--ssh-call", options.host, std::to_string(options.port), options.user,
            options.terminalType, std::to_string(options.rows), options.knownHosts,
            options.verbose ? "1" : "0"};
}

std::string ParseSshCallArguments(int argc, const char *const argv[], SshCallOptions &options)
{
    // argv[0] and argv[1] are the program and --ssh-call, so 9 means exactly seven values.
    if (argc != 9)
        return "--ssh-call takes host, port, user, terminal type, rows, known-hosts file, verbose";
    DialTarget target;
    options.host = argv[2];
    options.port = std::atoi(argv[3]);
    options.user = argv[4];
    options.terminalType = argv[5];
    options.rows = std::atoi(argv[6]);
    options.knownHosts = argv[7];
    options.verbose = std::string(argv[8]) == "1";
    // The host must come back from ParseHostAddress unchanged; anything it changes is refused.
    if (!ParseHostAddress(options.host, 22, target.host, target.port) || target.host != options.host)
        return "--ssh-call: not a host name";
    // atoi gives 0 for text that is not a number, so a bad port or row count fails these ranges:
    // port 1 to 65535, rows 2 to 255.
    if (!IsSafeUserName(options.user) || options.port < 1 || options.port > 65535 ||
        options.rows < 2 || options.rows > 255)
        return "--ssh-call: bad user, port or rows";
    return "";
}

int RunSshCall(const SshCallOptions &options, int lineIn, int lineOut, int socketFd)
{
    LoginLine line(lineIn, lineOut);
    Session session(ssh_new());
    if (!session) {
        CloseFd(socketFd);
        return 1;
    }
    ssh_session s = session.get();
    // The socket the modem already connected is handed to libssh through SSH_OPTIONS_FD, so
    // ssh_connect does no lookup or connect of its own; the ssh directory comes from HOME.
    int verbosity = options.verbose ? SSH_LOG_PROTOCOL : SSH_LOG_NOLOG;
    std::string sshDir = HomeDirectory() + "/.ssh";
    unsigned port = static_cast<unsigned>(options.port);
    ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
    ssh_options_set(s, SSH_OPTIONS_HOST, options.host.c_str());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s, SSH_OPTIONS_USER, options.user.c_str());
    ssh_options_set(s, SSH_OPTIONS_SSH_DIR, sshDir.c_str());
    // The user's ssh configuration is not read: what the call does is what the modem says.
    ssh_options_set(s, SSH_OPTIONS_FD, &socketFd);
    if (ssh_connect(s) != SSH_OK) {
        line.Say("\nSSH with " + options.host + " failed: " + ssh_get_error(s) + "\n");
        return 1;
    }
    if (!VerifyHostKey(s, options, line) || !LogIn(s, options, line))
        return 1;
    ssh_channel channel = ssh_channel_new(s);
    // The pty is always 80 columns wide, with the rows that were given.
    if (!channel || ssh_channel_open_session(channel) != SSH_OK ||
        ssh_channel_request_pty_size(channel, options.terminalType.c_str(), 80, options.rows) != SSH_OK ||
        ssh_channel_request_shell(channel) != SSH_OK) {
        line.Say("\nNo shell from " + options.host + ": " + ssh_get_error(s) + "\n");
        if (channel)
            ssh_channel_free(channel);
        return 1;
    }
    // One SshConnectedMark byte on the caller's line ends the login dialogue; the shell's data
    // comes only after it, from Relay.
    const char mark = SshConnectedMark;
    if (!WriteAllQuietly(lineOut, &mark, 1)) {
        ssh_channel_free(channel);
        return 1;
    }
    Relay(channel, s, lineIn, lineOut);
    // After the relay, EOF and a close are sent before the channel is freed; the Session
    // disconnects on return.
    ssh_channel_send_eof(channel);
    ssh_channel_close(channel);
    ssh_channel_free(channel);
    return 0;
}
