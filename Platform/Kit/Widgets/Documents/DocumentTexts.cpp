/*
 * Looks up a fixed text in the main bundle by its key and runs it through formatArgs only when
 * arguments are given.
 */
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"

#include "Platform/Kit/Core/Resources/Bundle.h"

namespace platform::kit {

QString documentText(const char* key, std::initializer_list<FormatArg> args) {
    // The key is passed as UTF-8, so it may hold characters beyond ASCII.
    const QString text = Bundle::main().localizedString(QString::fromUtf8(key), {});
    return args.size() == 0 ? text : formatArgs(text, args);
}

}  // namespace platform::kit
