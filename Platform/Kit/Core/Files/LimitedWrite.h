#pragma once
// A device that passes writes on to another until a number of bytes: the write that would
// go past it fails, so a file that would outgrow what its readers take is given up whole.

#include <QIODevice>

namespace platform::kit {

class LimitedWrite : public QIODevice {
  public:
    // Open for writing at once; `target` must outlive it.
    LimitedWrite(QIODevice& target, qint64 limit);
    // Whether a write was refused for the limit.
    bool exceeded() const { return exceeded_; }

  protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    QIODevice& target_;
    qint64 limit_;
    qint64 written_ = 0;
    bool exceeded_ = false;
};

}  // namespace platform::kit
