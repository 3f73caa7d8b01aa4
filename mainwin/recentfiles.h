// The last few card files opened, most recent first, kept in Ringlore's one settings
// file, $XDG_CONFIG_HOME/ringlore/ringlore.conf (~/.config/ringlore/ when unset).
#pragma once

#include <string>
#include <vector>

class TRecentFiles {
public:
    static constexpr int capacity = 4;

    static std::string settingsPath();
    // The paths as kept, at most capacity of them.
    static std::vector<std::string> load();
    // Puts the card file first (as an absolute path), dropping the oldest beyond capacity.
    static void add(const std::string& cardsPath);
    static void remove(const std::string& cardsPath);
    // As add, but the settings file is written only at flush (or the next add or
    // remove); load already shows it first. The start-up writes once its window is up.
    static void addLater(const std::string& cardsPath);
    static void flush();
};
