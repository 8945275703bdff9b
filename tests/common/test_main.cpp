// The tests' main: GoogleTest's own, except that a run whose tests all
// passed but some were skipped ends with SKIPPED_STATUS, which CTest shows
// as skipped; GoogleTest's own main ends a skip with 0, which CTest counts as
// a pass. A failure still ends with 1, whatever was skipped besides.
#include "test_util.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return SKIPPED_STATUS;
    return status;
}
