# tests of the support library: ini
tharnax_add_test(test_ini SOURCES support/test_ini.cpp LIBS vorn LABELS support)
tharnax_add_test(test_ini_files SOURCES support/test_ini_files.cpp LIBS vorn LABELS support)

# The fuzz target run over its saved corpus and seeds, without libFuzzer: a
# regression test of the normal and the sanitizer build.
add_executable(test_ini_fuzz_corpus ${PROJECT_SOURCE_DIR}/fuzz/run_corpus.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/ini_fuzz.cpp)
target_link_libraries(test_ini_fuzz_corpus PRIVATE vorn)
add_test(NAME test_ini_fuzz_corpus COMMAND test_ini_fuzz_corpus
    ${PROJECT_SOURCE_DIR}/fuzz/corpus ${PROJECT_SOURCE_DIR}/fuzz/seeds)
set_tests_properties(test_ini_fuzz_corpus PROPERTIES LABELS support TIMEOUT 300)
