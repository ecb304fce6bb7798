# The protocol's clock in the tests. Every wait of the link, the serial line, the transfers
# and the virtual calculator goes through platform/Clock.h, which runs TETHRA_CLOCK_RATE times
# faster than real time; each test gets the rate in its environment, so the programs it starts
# (tethra, tethra-sim, tethrakit) keep the same pace. Both ends of a line run on it, so a test
# asserts in the clock's time what it asserted in real time.
#
# Read by tests/CMakeLists.txt and again by ctest for the tests that gtest_discover_tests finds.

# The real-time set, label real-time: a regular expression on test names, then why.
set(TETHRA_REAL_TIME_TESTS
  "^Pacing\\."
    "the virtual calculator's bit rate, measured on the wall clock"
  "^OpenLineFixture\\.(EveryReadWaits150MsFirstEvenForNothing|ResyncOnAQuietLineTakesOnePass)"
    "the link's read pause and drain, measured on the wall clock"
  "^OpenLineFixture\\.ResyncOnALineThatNeverFallsQuietGivesUp$"
    "a peer whose noise must never leave a gap as long as a quiet pass, kept by its own sleeps"
  "^SenderTest\\.SilentReplyWaitsBeforeSendingAgain$"
    "the gap between two sendings of a block, measured by the peer as the bytes come"
  "^Framing\\.(SilentLineCostsFourNaksThenRaises|CommandLetterFollowsADrainOfTheLine)$"
    "the framing's time-outs and the pause before a letter, measured on the wall clock"
  "^SerialPort\\.ShortReadEndsAtTheTotalTimeout$"
    "the serial line's total time-out, measured on the wall clock"
  "^SlowLine\\."
    "block waits that grow with a slow line, whose margins a sped-up clock eats"
  "^Size/LrzszTest\\."
    "lrzsz is an independent peer that keeps real time"
)

# The rate of one test (1 in the real-time set) and whether it is in that set.
function(tethra_clock_of test rate_var real_time_var)
  set(rate ${TETHRA_TEST_CLOCK_RATE})
  set(real_time FALSE)
  set(entries ${TETHRA_REAL_TIME_TESTS})
  list(LENGTH entries count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET entries ${i} pattern)
    if(test MATCHES "${pattern}")
      set(rate 1)
      set(real_time TRUE)
    endif()
  endforeach()
  set(${rate_var} ${rate} PARENT_SCOPE)
  set(${real_time_var} ${real_time} PARENT_SCOPE)
endfunction()

# The environment and label of one test, within the directory that holds it (at configure time,
# or in ctest for the tests found by gtest_discover_tests).
function(tethra_clock_test_properties test)
  tethra_clock_of("${test}" rate real_time)
  if(real_time)
    set_tests_properties("${test}" PROPERTIES
      ENVIRONMENT_MODIFICATION "TETHRA_CLOCK_RATE=set:${rate}" LABELS real-time)
  else()
    set_tests_properties("${test}" PROPERTIES
      ENVIRONMENT_MODIFICATION "TETHRA_CLOCK_RATE=set:${rate}")
  endif()
endfunction()
