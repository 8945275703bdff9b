# tests of the launcher: options
