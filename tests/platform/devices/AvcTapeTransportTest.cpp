#include "platform/devices/tape/AvcTapeTransport.h"
#include "platform/devices/simulated/SimulatedTape.h"
#include "platform/devices/tape/AvcTransportState.h"
#include "platform/devices/tape/TapeStatusPoller.h"
#include "support/EventLoopGap.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QList>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

namespace {

// An answer of the camcorder's tape recorder subunit (type 4, id 0) to the transport state
// inquiry.
constexpr quint32 stable(quint8 opcode, quint8 operand) {
    return 0x0c200000u | quint32(opcode) << 8 | operand;
}

// The bus as the transport sees it, with the camcorder's answers set by the test.
struct FakeBus {
    bool present = true;
    bool reset = false;
    quint32 state = stable(Avc::Wind, Avc::WindStop);
    quint32 commandAnswer = 0x09200000; // accepted
    QString timeCode = QStringLiteral("00:01:02:03");
    int finds = 0;
    QList<quint32> commands;
};

class FakeLink : public AvcLink {
public:
    explicit FakeLink(FakeBus* bus) : m_bus(bus) {}
    bool find(quint64 guid) override {
        ++m_bus->finds;
        return m_bus->present && guid == 0x0800460102030405ull;
    }
    bool busWasReset() override { return std::exchange(m_bus->reset, false); }
    quint32 transaction(quint32 command) override {
        m_bus->commands << command;
        if (!m_bus->present)
            return 0;
        return (command & 0x0f000000) == 0x01000000 ? m_bus->state : m_bus->commandAnswer;
    }
    QString timeCode() override { return m_bus->present ? m_bus->timeCode : QString(); }

private:
    FakeBus* m_bus;
};

AvcTapeTransport transportOn(FakeBus* bus) {
    return AvcTapeTransport(0x0800460102030405ull, std::make_unique<FakeLink>(bus));
}

} // namespace

// Each answer to the transport state inquiry, and what it reads as.
TEST(AvcTransportState, AnswersReadAsTheirMode) {
    using namespace Avc;
    const struct {
        quint32 response;
        bool known;
        const char* mode;
    } cases[] = {
        {stable(Play, PlayForward), true, "play"},
        {stable(Play, PlayX1Forward), true, "play"},
        {stable(Play, PlayForwardPause), true, "freeze"},
        {stable(Play, PlayFastestForward), true, "cue forward"},
        {stable(Play, PlaySlowestReverse), true, "slow reverse"},
        {stable(Play, PlayReverse), true, "play reverse"},
        {stable(Wind, WindStop), true, "stop"},
        {stable(Wind, WindRewind), true, "rewind"},
        {stable(Wind, WindHighSpeedRewind), true, "rewind"},
        {stable(Wind, WindFastForward), true, "fast forward"},
        {stable(Record, RecordRecord), true, "record"},
        {stable(Record, RecordPause), true, "record pause"},
        {stable(LoadMedium, 0x60), true, "no tape"},
        // Not an answer that tells the state: refused, not implemented, still changing, from
        // another subunit, another opcode, or no answer at all.
        {0x0a200000u | 0xd07f, false, ""},
        {0x08200000u | 0xd07f, false, ""},
        {0x0b200000u | quint32(Play) << 8 | PlayForward, false, ""},
        {0x0c280000u | quint32(Play) << 8 | PlayForward, false, ""},
        {stable(0xd0, 0x7f), false, ""},
        {0, false, ""},
        {0xffffffffu, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.response, 16).toStdString());
        AvcTransportState reader;
        const TapeStatus status = reader.read(c.response);
        EXPECT_EQ(status.known, c.known);
        EXPECT_FALSE(status.atEnd);
        if (c.known) {
            EXPECT_EQ(describeTapeMode(status.mode).toStdString(), c.mode);
        }
    }
}

// The end of the tape: a transport that moved forward and stopped without being told to.
TEST(AvcTransportState, EndOfTapeIsAForwardMotionThatStoppedByItself) {
    using namespace Avc;
    const AvcVcrCommand none{0, 0};
    const struct {
        const char* name;
        AvcVcrCommand command; // sent before the answers; none: no command
        QList<quint32> answers;
        QList<bool> atEnd; // after each answer
    } cases[] = {
        {"play runs out",
         {Play, PlayForward},
         {stable(Play, PlayForward), stable(Play, PlayForward), stable(Wind, WindStop),
          stable(Wind, WindStop)},
         {false, false, true, true}},
        {"play runs out and rewinds",
         {Play, PlayForward},
         {stable(Play, PlayForward), stable(Wind, WindRewind)},
         {false, true}},
        {"fast forward runs out",
         {Wind, WindFastForward},
         {stable(Wind, WindFastForward), stable(Wind, WindStop)},
         {false, true}},
        {"record runs out",
         {Record, RecordRecord},
         {stable(Record, RecordRecord), stable(Wind, WindStop)},
         {false, true}},
        {"cueing forward runs out",
         {Play, PlayFastestForward},
         {stable(Play, PlayFastestForward), stable(Wind, WindStop)},
         {false, true}},
        {"played on the camcorder itself until the end",
         none,
         {stable(Play, PlayForward), stable(Wind, WindStop)},
         {false, true}},
        // The transport has not started yet: the old state is read before the new one.
        {"play still starting",
         {Play, PlayForward},
         {stable(Wind, WindStop), stable(Wind, WindStop), stable(Play, PlayForward)},
         {false, false, false}},
        {"stopped on command",
         {Wind, WindStop},
         {stable(Play, PlayForward), stable(Wind, WindStop)},
         {false, false}},
        {"rewound to the start",
         {Wind, WindRewind},
         {stable(Wind, WindRewind), stable(Wind, WindStop)},
         {false, false}},
        {"paused",
         {Play, PlayForwardPause},
         {stable(Play, PlayForwardPause), stable(Wind, WindStop)},
         {false, false}},
        {"no answer meanwhile",
         {Play, PlayForward},
         {stable(Play, PlayForward), 0, stable(Wind, WindStop)},
         {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvcTransportState reader;
        if (!(c.command == none))
            reader.commanded(c.command);
        ASSERT_EQ(c.answers.size(), c.atEnd.size());
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(reader.read(c.answers[i]).atEnd, c.atEnd[i]) << "answer " << i;
    }
    // The next command clears the end.
    AvcTransportState reader;
    reader.commanded({Play, PlayForward});
    reader.read(stable(Play, PlayForward));
    ASSERT_TRUE(reader.read(stable(Wind, WindStop)).atEnd);
    reader.commanded({Wind, WindRewind});
    EXPECT_FALSE(reader.read(stable(Wind, WindRewind)).atEnd);
}

// The camcorder's transport through the bus: the buses are searched once, and again only
// after a bus reset; every status reading is then the state inquiry and the time code.
TEST(AvcTapeTransport, SearchesTheBusOnlyAfterAReset) {
    FakeBus bus;
    AvcTapeTransport tape = transportOn(&bus);
    for (int i = 0; i < 5; ++i) {
        const TapeStatus status = tape.status();
        ASSERT_TRUE(status.known);
        EXPECT_EQ(describeTapeMode(status.mode), QStringLiteral("stop"));
        EXPECT_EQ(status.position, ((0 * 60 + 1) * 60 + 2) * 30 + 3);
    }
    EXPECT_EQ(bus.finds, 1);
    EXPECT_EQ(tape.searches(), 1);
    EXPECT_EQ(bus.commands.size(), 5);
    EXPECT_EQ(bus.commands.first(), AvcTapeTransport::transportStateInquiry());
    EXPECT_EQ(AvcTapeTransport::transportStateInquiry(), 0x0120d07fu);

    // Unplugged: the bus resets, the search finds nothing, and nothing is searched again
    // until the next reset.
    bus.present = false;
    bus.reset = true;
    EXPECT_FALSE(tape.status().known);
    EXPECT_EQ(bus.finds, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tape.status().known);
    EXPECT_FALSE(tape.send({Avc::Play, Avc::PlayForward}));
    EXPECT_EQ(bus.finds, 2);

    // Plugged in again.
    bus.present = true;
    bus.reset = true;
    EXPECT_TRUE(tape.status().known);
    EXPECT_EQ(bus.finds, 3);
    EXPECT_TRUE(tape.status().known);
    EXPECT_EQ(bus.finds, 3);
}

TEST(AvcTapeTransport, CommandsAndTheEndOfTheTape) {
    using namespace Avc;
    FakeBus bus;
    AvcTapeTransport tape = transportOn(&bus);
    ASSERT_TRUE(tape.send({Play, PlayForward}));
    EXPECT_EQ(bus.commands.last(), 0x0020c375u);
    bus.state = stable(Play, PlayForward);
    EXPECT_FALSE(tape.status().atEnd);
    bus.state = stable(Wind, WindStop);
    EXPECT_TRUE(tape.status().atEnd);
    // A refused command changes nothing the transport knows.
    bus.commandAnswer = 0x0a200000;
    EXPECT_FALSE(tape.send({Wind, WindRewind}));
    EXPECT_TRUE(tape.status().atEnd);
    bus.commandAnswer = 0x09200000;
    ASSERT_TRUE(tape.send({Wind, WindRewind}));
    bus.state = stable(Wind, WindRewind);
    EXPECT_FALSE(tape.status().atEnd);
    EXPECT_EQ(bus.finds, 1);
}

// The poller reads on a worker thread: a transport that takes seconds to answer never holds
// up the thread that owns the poller, and readings never pile up.
TEST(TapeStatusPoller, ReadsOffTheOwnersThread) {
    const auto tape = SimulatedTape::instance();
    tape->reset(1000);
    tape->setStatusDelay(std::chrono::milliseconds(3000));
    TapeStatusPoller poller;
    poller.setInterval(std::chrono::milliseconds(100));
    QSignalSpy read(&poller, &TapeStatusPoller::statusRead);
    QElapsedTimer elapsed;
    elapsed.start();
    EventLoopGap gap;
    poller.setTransport(tape);
    const bool twice = testsupport::waitFor([&] { return read.count() >= 2; });
    const qint64 longestGap = gap.stop();
    tape->setStatusDelay(std::chrono::milliseconds(0));
    EXPECT_TRUE(twice);
    EXPECT_LT(longestGap, 1500) << "the owner's thread stood still for " << longestGap << " ms";
    EXPECT_LE(tape->statusReadings(), elapsed.elapsed() / 3000 + 1);
    ASSERT_GE(read.count(), 1);
    const TapeStatus status = read.first().first().value<TapeStatus>();
    EXPECT_TRUE(status.known);
    EXPECT_EQ(status.position, 1000);

    tape->reset();
}

// The simulated tape's head moves by the camcorder's frame times, never by the wall clock:
// frames taken at once (a source catching up) or late (a busy machine) show one tape frame
// each, in order, none repeated or skipped; frame times the source counted but never sent
// (a stall) pass on the tape too; a new stream starts where the tape stands.
TEST(SimulatedTapeHead, MovesByFrameTimesNotTheClock) {
    using namespace Avc;
    const auto tape = SimulatedTape::instance();
    tape->reset(1000);
    EXPECT_EQ(tape->frameSent(1).position, 1000);
    EXPECT_EQ(tape->frameSent(2).position, 1000); // stopped
    ASSERT_TRUE(tape->send({Play, PlayForward}));
    QList<qint64> positions;
    for (qint64 tick = 3; tick < 53; ++tick)
        positions << tape->frameSent(tick).position;
    for (int i = 0; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], 1000 + i) << "frame " << i;
    // Taken late, each still one frame on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(tape->frameSent(53).position, 1050);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(tape->frameSent(54).position, 1051);
    // Three frame times without frames: the tape ran on under them.
    EXPECT_EQ(tape->frameSent(58).position, 1055);
    EXPECT_EQ(tape->head().position, 1056);
    // Wound at twenty frames a frame; a new stream's count starts again where the tape is.
    ASSERT_TRUE(tape->send({Wind, WindFastForward}));
    EXPECT_EQ(tape->frameSent(1).position, 1056);
    EXPECT_EQ(tape->frameSent(2).position, 1076);
    ASSERT_TRUE(tape->send({Wind, WindStop}));
    EXPECT_EQ(tape->frameSent(3).position, 1096);
    EXPECT_EQ(tape->frameSent(4).position, 1096);
    EXPECT_EQ(tape->status().position, 1096);
    tape->reset();
}
