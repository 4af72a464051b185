// Standard output that never waits: readers that stop, readers that share the
// descriptor, the journal, and closed standard descriptors at start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "toolkit/StandardOutput.h"

namespace {

// Both ends of something a program's standard output can be.
struct Channel {
    int writeEnd = -1;
    int readEnd = -1;
};

Channel smallPipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);  // one page: fills after a few hundred lines
    return {fds[1], fds[0]};
}

Channel rawTerminal() {
    int master = -1;
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // bytes arrive as written, no line-end translation
    tcsetattr(slave, TCSANOW, &raw);
    return {slave, master};
}

Channel streamSocket() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
}

// Everything waiting at the read end, without waiting for more.
std::string drain(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(n));
    }
    fcntl(fd, F_SETFL, flags);
    return all;
}

// Death tests in a process started anew, unless the environment asks for a
// style: an emulated program cannot start itself again, so the cross-built
// tests fork instead.
void useThreadsafeDeathTests() {
    if (std::getenv("GTEST_DEATH_TEST_STYLE") == nullptr) {  // NOLINT(concurrency-mt-unsafe)
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
}

// A write that waits would hang the test; this turns the hang into a failure.
class NoWait : public ::testing::Test {
protected:
    void SetUp() override { alarm(60); }
    void TearDown() override { alarm(0); }
};

struct ReaderCase {
    const char* name;
    std::function<Channel()> make;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class StoppedReader : public NoWait, public ::testing::WithParamInterface<ReaderCase> {};

// The reader takes nothing until its buffer is full: no write waits, the
// shared descriptor stays blocking for everyone else, what arrives is exactly
// the texts that were taken, whole and in order, and once the reader catches
// up writing goes on.
TEST_P(StoppedReader, DropsWhatCannotGoOutAndKeepsTheRestWholeAndInOrder) {
    const Channel channel = GetParam().make();
    toolkit::OutputWriter writer(channel.writeEnd, nullptr);

    std::string taken;
    int dropped = 0;
    // 23 bytes a text, so a full buffer leaves a part of one behind.
    for (int i = 0; i < 200000 && dropped < 200; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "slider value = %06d\n", i);
        if (writer.write(text)) {
            taken += text;
        } else {
            ++dropped;
        }
    }
    EXPECT_GE(dropped, 200) << "the reader's buffer never filled";
    EXPECT_EQ(fcntl(channel.writeEnd, F_GETFL) & O_NONBLOCK, 0);

    std::string arrived = drain(channel.readEnd);
    writer.write("");  // the rest of a text the reader took only in part
    arrived += drain(channel.readEnd);
    EXPECT_EQ(arrived.size(), taken.size());
    EXPECT_TRUE(arrived == taken) << "what arrived is not the texts taken, in order";

    EXPECT_TRUE(writer.write("slider value = 50\n"));
    EXPECT_EQ(drain(channel.readEnd), "slider value = 50\n");
    close(channel.writeEnd);
    close(channel.readEnd);
}

INSTANTIATE_TEST_SUITE_P(Readers, StoppedReader,
                         ::testing::Values(ReaderCase{"Pipe", smallPipe}, ReaderCase{"Terminal", rawTerminal},
                                           ReaderCase{"StreamSocket", streamSocket}),
                         [](const ::testing::TestParamInfo<ReaderCase>& p) { return std::string(p.param.name); });

// A terminal paused with Ctrl+S takes nothing at all; after Ctrl+Q it takes
// the next line again.
TEST_F(NoWait, PausedTerminalDropsUntilResumed) {
    const Channel terminal = rawTerminal();
    toolkit::OutputWriter writer(terminal.writeEnd, nullptr);
    // One thread: tcflow has nobody to race with.
    ASSERT_EQ(tcflow(terminal.writeEnd, TCOOFF), 0);  // NOLINT(concurrency-mt-unsafe)
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(writer.write("slider value = 91\n"));
    }
    ASSERT_EQ(tcflow(terminal.writeEnd, TCOON), 0);  // NOLINT(concurrency-mt-unsafe)
    EXPECT_TRUE(writer.write("slider value = 50\n"));
    EXPECT_EQ(drain(terminal.readEnd), "slider value = 50\n");
    close(terminal.writeEnd);
    close(terminal.readEnd);
}

// Writes to a file go through the descriptor itself, so they share its offset
// with everything else the process writes there: nothing is overwritten.
TEST(OutputWriter, FileKeepsOneOffsetWithOtherWritersOfTheDescriptor) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    toolkit::OutputWriter writer(fd, nullptr);
    EXPECT_TRUE(writer.write("slider value = 50\n"));
    ASSERT_EQ(write(fd, "CoreAudio Error x 1 line 2", 26), 26);
    EXPECT_TRUE(writer.writeTrace("slider value = 91\n"));

    std::string all(128, '\0');
    all.resize(static_cast<std::size_t>(pread(fd, all.data(), all.size(), 0)));
    EXPECT_EQ(all, "slider value = 50\nCoreAudio Error x 1 line 2slider value = 91\n");
    std::fclose(file);
}

// JOURNAL_STREAM names the journal's stream by device and inode: only an
// exact match of standard output stops the trace; other texts still go.
TEST(OutputWriter, TraceStaysOutOfTheStreamJournalStreamNames) {
    const Channel socket = streamSocket();
    struct stat st{};
    ASSERT_EQ(fstat(socket.writeEnd, &st), 0);
    const std::string device = std::to_string(st.st_dev);
    const std::string inode = std::to_string(st.st_ino);
    struct Case {
        std::string journalStream;
        bool journal;
    };
    const std::vector<Case> cases = {
        {device + ":" + inode, true},
        {device + ":" + std::to_string(st.st_ino + 1), false},
        {std::to_string(st.st_dev + 1) + ":" + inode, false},
        {device + ":" + inode + "x", false},
        {inode, false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("JOURNAL_STREAM=" + c.journalStream);
        toolkit::OutputWriter writer(socket.writeEnd, c.journalStream.c_str());
        EXPECT_EQ(writer.isJournal(), c.journal);
        EXPECT_EQ(writer.writeTrace("slider value = 50\n"), !c.journal);
        EXPECT_TRUE(writer.write("CoreAudio Error x 1 line 2"));
        EXPECT_EQ(drain(socket.readEnd),
                  std::string(c.journal ? "" : "slider value = 50\n") + "CoreAudio Error x 1 line 2");
    }
    toolkit::OutputWriter unset(socket.writeEnd, nullptr);
    EXPECT_FALSE(unset.isJournal());
    close(socket.writeEnd);
    close(socket.readEnd);
}

// A reader that goes away for good: the write that finds it gone fails
// without ending the process (a pipe through the SIGPIPE handler, a socket
// through the send flag alone), and nothing is written after it, not even
// to a live reader put in the descriptor's place.
TEST(OutputWriter, ReaderThatLeavesEndsTheWritingNotTheProcess) {
    useThreadsafeDeathTests();
    struct Case {
        const char* name;
        std::function<Channel()> make;
        bool handler;
    };
    const std::vector<Case> cases = {
        {"pipe", smallPipe, true},
        {"stream socket", streamSocket, true},
        {"stream socket, default SIGPIPE", streamSocket, false},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (c.handler) toolkit::keepRunningWhenReadersLeave();
                const Channel channel = c.make();
                toolkit::OutputWriter writer(channel.writeEnd, nullptr);
                if (!writer.write("slider value = 50\n")) _exit(10);
                if (drain(channel.readEnd) != "slider value = 50\n") _exit(11);
                close(channel.readEnd);
                for (int i = 0; i < 3; ++i) {
                    if (writer.write("slider value = 91\n")) _exit(20 + i);
                }
                // A live reader put on the same descriptor number gets
                // nothing: the writer stopped trying.
                const Channel fresh = c.make();
                if (dup2(fresh.writeEnd, channel.writeEnd) < 0) _exit(30);
                if (writer.write("slider value = 92\n")) _exit(31);
                _exit(drain(fresh.readEnd).empty() ? 0 : 32);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

// The handler, not SIG_IGN: a program started from here (the browser) gets
// SIGPIPE's default action back, so its own pipelines end as they should.
// A disposition other than the default, given by the parent, is kept.
TEST(KeepRunningWhenReadersLeave, ProgramsStartedLaterGetTheDefaultBack) {
    useThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            toolkit::keepRunningWhenReadersLeave();
            struct sigaction now{};
            sigaction(SIGPIPE, nullptr, &now);
            if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) _exit(10);
            // SigIgn in a child's status is a hexadecimal mask; SIGPIPE is bit 13.
            std::FILE* child = popen("grep '^SigIgn:' /proc/self/status", "r");
            if (child == nullptr) _exit(11);
            unsigned long long ignored = ~0ULL;
            const int got = std::fscanf(child, "SigIgn: %llx", &ignored);
            pclose(child);
            if (got != 1) _exit(12);
            _exit((ignored & (1ULL << (SIGPIPE - 1))) == 0 ? 0 : 13);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);
            toolkit::keepRunningWhenReadersLeave();
            struct sigaction now{};
            sigaction(SIGPIPE, nullptr, &now);
            _exit(now.sa_handler == SIG_IGN ? 0 : 10);
        },
        ::testing::ExitedWithCode(0), "");
}

bool isDevNull(int fd) {
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

// Each closed standard descriptor comes back on /dev/null; open ones are
// left as they are, and the next file opened no longer lands on 0, 1 or 2.
TEST(OpenClosedStandardDescriptors, ReopensOnlyTheClosedOnesOnDevNull) {
    useThreadsafeDeathTests();
    const std::vector<std::vector<int>> closedSets = {{1}, {2}, {0, 1, 2}};
    for (const std::vector<int>& closedSet : closedSets) {
        EXPECT_EXIT(
            {
                int pipeFds[2];
                if (pipe(pipeFds) != 0) _exit(10);
                // Standard output and error on a pipe, so that "left as it is" shows.
                dup2(pipeFds[1], 1);
                dup2(pipeFds[1], 2);
                for (int fd : closedSet) close(fd);
                toolkit::openClosedStandardDescriptors();
                for (int fd = 1; fd <= 2; ++fd) {
                    bool wasClosed = false;
                    for (int c : closedSet) wasClosed = wasClosed || c == fd;
                    struct stat st{};
                    if (fstat(fd, &st) != 0) _exit(20 + fd);
                    if (wasClosed != isDevNull(fd)) _exit(30 + fd);
                    if (!wasClosed && !S_ISFIFO(st.st_mode)) _exit(40 + fd);
                }
                if (fcntl(0, F_GETFD) == -1) _exit(50);
                const int next = open("/dev/null", O_RDONLY);
                _exit(next > 2 ? 0 : 60);
            },
            ::testing::ExitedWithCode(0), "")
            << "closed set starting with " << closedSet.front() << " of " << closedSet.size();
    }
}

}  // namespace
