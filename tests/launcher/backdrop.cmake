# tests of the launcher: backdrop
