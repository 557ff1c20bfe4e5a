// The display probe: a signal that cuts its wait short is neither an answer nor silence.

#include "probe.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

extern "C" void on_signal(int) {}

// A local display that answers the connection setup late, with the prober's wait cut short by
// signals before it does.
TEST(Probe, ASignalDuringTheWaitIsNotSilence) {
    struct sigaction action {};
    action.sa_handler = on_signal; // no SA_RESTART: the wait returns EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);

    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int number = 700;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length = 0;
    for (; number < 800; ++number) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memset(address.sun_path, 0, sizeof address.sun_path);
        std::memcpy(address.sun_path + 1, name.data(), name.size()); // abstract
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0)
            break;
    }
    ASSERT_LT(number, 800);
    ASSERT_EQ(listen(listener, 1), 0);

    const pthread_t prober = pthread_self();
    std::thread server([&] {
        const int conn = accept(listener, nullptr, nullptr);
        char setup[12];
        for (std::size_t got = 0; conn >= 0 && got < sizeof setup;) {
            const ssize_t n = recv(conn, setup + got, sizeof setup - got, 0);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // The prober waits for the answer now.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pthread_kill(prober, SIGUSR1);
        }
        const char answer = 0;
        if (conn >= 0) {
            send(conn, &answer, 1, MSG_NOSIGNAL);
            close(conn);
        }
    });
    host::sdl::ProbeConnection held;
    const auto result = host::sdl::probe_x_server(":" + std::to_string(number), 10000, held);
    server.join();
    close(listener);
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(result, host::sdl::XProbe::Answers);
}

} // namespace
