#pragma once
// Follows the pictures of an MPEG-2 program stream's video across its PES packets and packs:
// every I picture with the pack its start code begins in and its presentation time, and the
// time over which the pictures are shown. A start code may be split between two packets.
//
// A PES header's PTS belongs to the first picture that starts at or after the packet's payload
// begins. A picture without one is timed by its temporal reference against a picture of its
// group that has one, also a later one; a group without any against the end of the group before.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mpeg {

struct IPicture {
    uint32_t pack;  // among the good packs, from 0
    double time;    // presentation time, seconds
};

struct ShownTime {
    double first;    // presentation time of the first picture shown, seconds
    double seconds;  // from it to the end of the last picture shown
};

class PictureWalk {
  public:
    explicit PictureWalk(double frameRate);

    // The payload of one video PES packet of good pack `pack`, with its header's PTS if any.
    void Payload(std::span<const uint8_t> bytes, uint32_t pack, std::optional<double> pts);
    // The stream has ended: pictures still waiting get their times.
    void Finish();

    // I pictures timed since the last call, in stream order.
    std::vector<IPicture> TakeTimed();
    // Nothing until a picture has a time.
    std::optional<ShownTime> Shown() const;

  private:
    struct Picture {
        uint32_t pack;
        uint16_t reference;
        bool intra;
    };
    struct Anchor {
        double time;
        uint16_t reference;
    };
    struct Pts {
        double time;
        uint32_t payload;  // serial number of the payload that carried it
    };

    void StartCode(const uint8_t* code, uint32_t pack, uint32_t payload);
    void OnPicture(const Picture& picture, std::optional<double> pts);
    void CloseGroup();
    void PlaceWaiting();
    void Place(const Picture& picture);

    double frameSeconds_;
    std::vector<uint8_t> bytes_;  // a start code's first bytes left from the payload before
    uint32_t carriedPack_ = 0;
    uint32_t payload_ = 0;
    std::optional<Pts> pts_;
    // The current group of pictures.
    std::optional<Anchor> anchor_;
    std::vector<Picture> waiting_;
    std::optional<double> groupEnd_;
    std::optional<double> previousGroupEnd_;
    std::optional<double> first_;
    double end_ = 0;
    std::vector<IPicture> timed_;
};

}  // namespace mpeg
