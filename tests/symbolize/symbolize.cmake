# vorn-symbolize against real reports of the C game.
tharnax_add_test(test_symbolize SOURCES symbolize/test_symbolize.cpp LIBS crash_game
    LABELS symbolize)
target_compile_definitions(test_symbolize PRIVATE VORN_SYMBOLIZE="$<TARGET_FILE:vorn-symbolize>")
add_dependencies(test_symbolize vorn-symbolize)
