#pragma once
// imagetool burn --vcd | --svcd [--menus] MOVIE...: the movies of a Video CD or Super Video CD,
// each walked by the MPEG scanner as the movie window walks it before a burn.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/FileTree/FS_List.h"

class VideoCdLayout {
  public:
    // Takes --vcd, --svcd, --menus at args[*i] and, once a kind is chosen, movie paths; false
    // for anything else, which the caller parses.
    bool ParseOption(std::span<char*> args, size_t* i);
    bool Wanted() const { return layout_ != 0; }
    bool Complete() const { return !paths_.empty(); }
    LayoutType Layout() const { return static_cast<LayoutType>(layout_); }
    // Walks every movie into the track list titled `title`. A movie the scanner cannot use is
    // reported and still listed: the planning is the one that refuses it. Nothing unless a kind
    // was chosen.
    void Make(const std::optional<std::string>& title);
    // Hands the movies and the menu choice to the burn; nothing unless a kind was chosen.
    void Apply(BPRef ref);

  private:
    uint32_t layout_ = 0;
    bool menus_ = false;
    std::vector<std::string> paths_;
    FS_List movies_;
};
