#pragma once
// A window showing each progress widget in fixed colours: the look checked by the tests and
// by a screenshot under Xvfb.

#include <QWidget>

#include <memory>

namespace progressgallery {

std::unique_ptr<QWidget> MakeGallery();

}  // namespace progressgallery
