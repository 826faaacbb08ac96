// A desktop's session manager (XSMP) for one client, played for the end-to-end tests: it
// listens, prints the address a program finds in SESSION_MANAGER, and then does what the test
// writes on its standard input, one command a line, telling on its standard output what the
// client did.
//
//   out: "listening <address>"        once, first
//   out: "registered"                 the client has joined the session
//   in:  "save none|errors|any"       the end of the session: save yourself, shutdown, with
//                                     that interaction allowed
//   out: "interact"                   the client asked to talk to the player (granted at once)
//   out: "save-done 1|0"              the client has saved (1: it succeeded)
//   in:  "die"                        the session ends
//   out: "closed"                     the client has left
//
// Any client may connect: the listening sockets are the test's own.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The callbacks and the poll loop in main share these three on one thread, so nothing is locked.
// clientIce is set first, when a connection is accepted; client follows once the handshake inside
// IceProcessMessages reaches newClient. Both go back to null when the client leaves, while
// clientGone stays true and lets main end.
SmsConn client = nullptr;
IceConn clientIce = nullptr;
bool clientGone = false;

// The flush matters because stdout into a pipe is block-buffered: the test would wait for a line
// still held here.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Bool anyHost(char*) {
    return True;
}

// The id a client brings from an earlier session is ignored, and it gets a newly generated one.
// The library allocates that id and leaves it to the caller to free.
Status registerClient(SmsConn conn, SmPointer, char*) {
    char* id = SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id);
    std::free(id);
    say("registered");
    return status;
}

void interactRequest(SmsConn conn, SmPointer, int) {
    say("interact");
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}

// A client's own wish for a save is dropped; only the "save" command starts one.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Granted at once, as there are no other clients whose first phase would have to finish before.
void saveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer, Bool success) {
    say(success ? "save-done 1" : "save-done 0");
}

// The ICE connection is fetched before SmsCleanUp frees conn. With shutdown negotiation off,
// IceCloseConnection closes without asking the other side first.
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
    clientGone = true;
    say("closed");
}

// The callback owns the array and each property in it, so both are freed; no value is kept.
void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

// An empty list, since setProperties stores nothing.
void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

// Returning 0 refuses the connection. The reason is allocated with strdup because the library
// frees it.
Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char** failure) {
    if (client != nullptr) {
        *failure = strdup("one client only");
        return 0;
    }
    // The mask tells the library which callback fields are filled in, so each bit and its
    // assignment below belong together.
    client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// A command that comes before a client has connected is dropped, not queued, so a test waits for
// "registered" before it writes one.
void command(const std::string& line) {
    if (client == nullptr) {
        return;
    }
    if (line.rfind("save ", 0) == 0) {
        // "save " is five characters, so "save any" leaves "any". Any style other than "any" and
        // "errors" counts as none.
        const std::string style = line.substr(5);
        const int interact = style == "any"      ? SmInteractStyleAny
                             : style == "errors" ? SmInteractStyleErrors
                                                 : SmInteractStyleNone;
        SmsSaveYourself(client, SmSaveBoth, True, interact, False);
    } else if (line == "die") {
        SmsDie(client);
    }
    IceFlush(SmsGetIceConnection(client));
}

}  // namespace

int main() {
    char error[256] = {};
    if (!SmsInitialize("brevolta-tests", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listens = nullptr;
    if (!IceListenForConnections(&listenCount, &listens, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listens[i], anyHost);
    }
    char* address = IceComposeNetworkIdList(listenCount, listens);
    say(std::string("listening ") + address);
    std::free(address);

    std::string input;
    bool inputOpen = true;
    // Input that ends while a client is connected does not stop the loop: the client is served
    // until it leaves. A client that leaves first keeps it reading until the input ends.
    while (inputOpen || !clientGone) {
        std::vector<pollfd> fds;
        // Rebuilt on every round in a fixed order the checks below index by: standard input, the
        // listeners, then the client if there is one. With two listeners these are 0, 1 and 2, and
        // 3.
        fds.push_back({STDIN_FILENO, inputOpen ? short(POLLIN) : short(0), 0});
        for (int i = 0; i < listenCount; ++i) {
            fds.push_back({IceGetListenConnectionNumber(listens[i]), POLLIN, 0});
        }
        if (clientIce != nullptr) {
            fds.push_back({IceConnectionNumber(clientIce), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                inputOpen = false;
                if (client == nullptr) {
                    break;
                }
            } else {
                input.append(buffer, static_cast<std::size_t>(count));
                // One read can hold several lines or part of one. "save any\ndi" runs "save any"
                // and keeps "di" until the rest arrives.
                for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                    command(input.substr(0, end));
                    input.erase(0, end + 1);
                }
            }
        }
        for (int i = 0; i < listenCount; ++i) {
            if (fds[static_cast<std::size_t>(i) + 1].revents & POLLIN) {
                IceAcceptStatus status = IceAcceptSuccess;
                IceConn ice = IceAcceptConnection(listens[i], &status);
                // Only the transport is up here; the session handshake runs in later
                // IceProcessMessages calls.
                if (ice != nullptr && status == IceAcceptSuccess) {
                    clientIce = ice;
                }
            }
        }
        // A client accepted just above has no entry in fds yet, and the last entry is then a
        // listener. With two listeners the size is 3 without a client and 4 with one, and only 4
        // passes.
        if (clientIce != nullptr && fds.size() > static_cast<std::size_t>(listenCount) + 1 &&
            (fds.back().revents & (POLLIN | POLLHUP))) {
            IceConn ice = clientIce;
            // An I/O error means the connection broke without the closing message that runs
            // closeConnection, so the same cleanup is done here. client is still null if the
            // handshake never reached newClient.
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                if (client != nullptr) {
                    SmsCleanUp(client);
                    client = nullptr;
                }
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
                clientIce = nullptr;
                clientGone = true;
                say("closed");
            }
        }
        if (clientGone && !inputOpen) {
            break;
        }
    }
    IceFreeListenObjs(listenCount, listens);
    return 0;
}
