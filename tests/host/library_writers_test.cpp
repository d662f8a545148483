// SPDX-License-Identifier: GPL-2.0-only
// libvuzarad's writes from several threads: each thread's words are its own call's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/store_fixture.h"
#include "vuzarad/vuzarad.h"

namespace {

// One thread's writes are saved with a warning each (the file sets the item on two
// lines), while another's are refused: the refused call's words never hold the
// other thread's warning, and the saved ones say nothing.
TEST(LibraryWriters, EachThreadHasTheWordsOfItsOwnCall)
{
    test_support::temp_dir dir;
    const std::string path = dir.file("scfg.txt");
    test_support::write_file(path, "INT CFG_ID_BATTERY_BACKUP = 1;\nINT BATTERY_BACKUP = 2;\n");
    ASSERT_EQ(vuzarad_open(path.c_str(), nullptr), VUZARAD_OK) << vuzarad_words();

    std::atomic<bool> saving{true};
    std::vector<std::string> saved_words;
    std::thread saver([&] {
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t value = i;
            if (vuzarad_write("BATTERY_BACKUP", &value, sizeof(value)) != VUZARAD_OK ||
                *vuzarad_words())
                saved_words.push_back(vuzarad_words());
        }
        saving = false;
    });
    // A text that no file line can hold is refused before the file is touched.
    char unwritable[CFG_LEN_MODEL_NAME] = "a#b";
    std::vector<std::string> refused_words;
    std::string first;
    do {
        if (vuzarad_write("MODEL_NAME", unwritable, sizeof(unwritable)) != VUZARAD_FAILED) {
            refused_words.push_back("not refused");
            continue;
        }
        if (first.empty())
            first = vuzarad_words();
        if (vuzarad_words() != first)
            refused_words.push_back(vuzarad_words());
    } while (saving.load());
    saver.join();
    vuzarad_close();

    EXPECT_EQ(first.find("BATTERY_BACKUP"), std::string::npos) << first;
    EXPECT_NE(first.find("MODEL_NAME"), std::string::npos) << first;
    EXPECT_EQ(refused_words, std::vector<std::string>{});
    EXPECT_EQ(saved_words, std::vector<std::string>{});
}

} // namespace
