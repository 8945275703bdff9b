# tests of the launcher: actions
