// Shows the progress gallery in a real X server and saves what the screen shows:
// progress_gallery_screenshot OUTPUT.png (run under xvfb-run).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "tests/GUI/ReusableComponents/ProgressGallery.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> gallery = progressgallery::MakeGallery();
    gallery->move(0, 0);
    gallery->show();
    int status = 1;
    // Once the window is mapped and painted, the screen itself is grabbed.
    QTimer::singleShot(1000, [&] {
        const QImage screen = QApplication::primaryScreen()->grabWindow(0).toImage();
        const QImage window = screen.copy(gallery->frameGeometry());
        const bool blank = window.isNull() || window.pixel(window.width() / 2, 5) == 0;
        if (!blank && window.save(QString::fromLocal8Bit(argv[1])))
            status = 0;
        else
            std::fprintf(stderr, "no window on the screen to save\n");
        app.quit();
    });
    app.exec();
    return status;
}
