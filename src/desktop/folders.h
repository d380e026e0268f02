#pragma once
// Creating folders for files the program writes (screenshots, GIFs, the settings file).

// Creates the folder and its missing parents; 0, or -1 with errno set.
int make_folders(const char* folder);
