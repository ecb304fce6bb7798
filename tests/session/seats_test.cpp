// The names of a class set's calculators: a labels file, the USB position, the port, and the
// folders the names become.
#include "session/Seats.h"

#include <gtest/gtest.h>

#include "session/Error.h"
#include "session/Vocabulary.h"

namespace {

using kalix::session::Error;
using kalix::session::ErrorKind;
using kalix::session::FolderNameOf;
using kalix::session::Seat;
using kalix::session::SeatLabels;
using kalix::session::SeatsOf;

// Parses the labels that the tests below share. A line is a port or USB position, blanks or a tab,
// then the name, which may hold spaces. The text mixes in a comment, an empty line, trailing
// blanks, a CRLF ending and a position written with its /dev/serial/by-path/ directory, and none
// of these may show in a label.
const SeatLabels kLabels = SeatLabels::Parse(
    "# room 12\n"
    "/dev/ttyUSB3   seat 7  \n"
    "\n"
    "pci-0000:00:14.0-usb-0:1.2:1.0-port0\tfront desk\r\n"
    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.3:1.0-port0 back row\n",
    "seats.txt");

TEST(SeatLabels, AFileNameWinsThenThePositionThenThePort) {
    struct Case {
        const char* port;
        const char* position;
        const char* label;
    };
    // The first two rows give seat 7 with and without a position, so a labelled port wins even
    // where its position is labelled front desk. The row ending in 1.3 matches the by-path line by
    // its bare position. With no label, the position itself is the name, and the port is used only
    // when there is no position.
    const Case cases[] = {
        {"/dev/ttyUSB3", "", "seat 7"},
        {"/dev/ttyUSB3", "pci-0000:00:14.0-usb-0:1.2:1.0-port0", "seat 7"},
        {"/dev/ttyUSB0", "pci-0000:00:14.0-usb-0:1.2:1.0-port0", "front desk"},
        {"/dev/ttyUSB1", "pci-0000:00:14.0-usb-0:1.3:1.0-port0", "back row"},
        {"/dev/ttyUSB2", "pci-0000:00:14.0-usb-0:1.4:1.0-port0",
         "pci-0000:00:14.0-usb-0:1.4:1.0-port0"},
        {"/dev/pts/4", "", "/dev/pts/4"},
    };
    for (const Case& c : cases) EXPECT_EQ(kLabels.LabelOf(c.port, c.position), c.label) << c.port;
}

TEST(SeatLabels, ABrokenFileIsRefusedWithItsLine) {
    // The second value is searched for within the error text, so it may leave out the file name.
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyUSB0 seat 1\n/dev/ttyUSB1\n", "seats.txt, line 2: /dev/ttyUSB1 has no name"},
        {"/dev/ttyUSB0 seat 1\n/dev/ttyUSB0 seat 2\n", "line 2: /dev/ttyUSB0 is named twice"},
    };
    for (const auto& [text, message] : cases) {
        try {
            SeatLabels::Parse(text, "seats.txt");
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::Refused);
            EXPECT_NE(e.Text().find(message), std::string::npos) << e.Text();
        }
    }
    try {
        SeatLabels::Read("/nonexistent/seats.txt");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::PcFile);
    }
}

TEST(Seats, TwoCalculatorsNeverShareANameOrAFolder) {
    // Reports no USB position for any port, so labels are found by port alone.
    const auto none = [](const std::string&) { return std::string(); };
    const std::vector<Seat> seats = SeatsOf({"/dev/ttyUSB3", "/dev/pts/4"}, kLabels, none);
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].label, "seat 7");
    EXPECT_EQ(seats[1].label, "/dev/pts/4");

    const SeatLabels same = SeatLabels::Parse("/dev/ttyUSB0 seat 1\n/dev/ttyUSB1 seat 1\n", "f");
    EXPECT_THROW(SeatsOf({"/dev/ttyUSB0", "/dev/ttyUSB1"}, same, none), Error);
    // The same port twice with no labels: both would be called /dev/ttyUSB0.
    EXPECT_THROW(SeatsOf({"/dev/ttyUSB0", "/dev/ttyUSB0"}, {}, none), Error);
    // Two names that become one folder.
    const SeatLabels slashed = SeatLabels::Parse("/dev/ttyUSB0 a/b\n/dev/ttyUSB1 a-b\n", "f");
    EXPECT_THROW(SeatsOf({"/dev/ttyUSB0", "/dev/ttyUSB1"}, slashed, none), Error);
}

TEST(Seats, FolderNamesStayBelowTheDestinationAndEverySystemCanMakeThem) {
    // A leading /dev/ is dropped and other slashes become dashes. What cannot stay is written as %
    // and its hex code: the colon as %3A, the first letter of COM9 as %43. COM10 is no device name
    // and stays. The names . and .. would point at the destination or above it, and Windows drops
    // a final dot, so those dots are coded too.
    const std::pair<const char*, const char*> cases[] = {
        {"seat 7", "seat 7"},
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/4", "pts-4"},
        {"../up", "..-up"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"", "%"},
        // Windows opens a device for these, on any system's backup taken there.
        {"COM9", "%43OM9"},
        {"com1", "%63om1"},
        {"NUL", "%4EUL"},
        {"COM10", "COM10"},
        {"seat 7.", "seat 7%2E"},
        {"pci-0000:00:14.0-usb-0:1.2", "pci-0000%3A00%3A14.0-usb-0%3A1.2"},
        {"Sitz \xC3\xA9", "Sitz \xC3\xA9"},
        {"\xE5\xBA\xA7 7", "%3F 7"},
    };
    for (const auto& [label, folder] : cases) EXPECT_EQ(FolderNameOf(label), folder) << label;
}

TEST(Seats, PortsAreProbedInTheOrderOfAuto) {
    // The entry without a port is left out and the rest are sorted with case ignored: ttyACM0,
    // TTYS0, ttyUSB1. Plain byte order would put TTYS0 first, as capitals come before small
    // letters.
    EXPECT_EQ(kalix::session::PortsToProbe({{"/dev/ttyUSB1", "", ""},
                                            {"", "", ""},
                                            {"/dev/ttyACM0", "", ""},
                                            {"/dev/TTYS0", "", ""}}),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/TTYS0", "/dev/ttyUSB1"}));
}

}  // namespace
