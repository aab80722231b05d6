/*
 * Keeps window builders by layout name and checks finished windows against the outlets declared
 * with them. Building does not run that check; it is a separate call made with the window.
 */
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

#include "Platform/Kit/Widgets/Windows/Window.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform::kit {
namespace {

QString TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

}  // namespace

LayoutRegistry& LayoutRegistry::shared() {
    static LayoutRegistry registry;
    return registry;
}

void LayoutRegistry::add(const QString& name, std::vector<Outlet> outlets, Builder builder) {
    // Adding a name again replaces its earlier layout.
    layouts_.insert_or_assign(name, Layout{std::move(outlets), std::move(builder)});
}

QStringList LayoutRegistry::names() const {
    QStringList names;
    for (const auto& entry : layouts_)
        names << entry.first;
    return names;
}

std::unique_ptr<Window> LayoutRegistry::build(const QString& name, WindowController& owner) const {
    const auto it = layouts_.find(name);
    return it != layouts_.end() ? it->second.builder(owner) : nullptr;
}

QStringList LayoutRegistry::missingOutlets(const QString& name, const Window& window) const {
    QStringList missing;
    const auto it = layouts_.find(name);
    // An unknown name gives an empty list, just as a complete window does.
    if (it == layouts_.end())
        return missing;
    for (const Outlet& outlet : it->second.outlets) {
        // findChild searches only descendants, so the window's own name is compared first.
        const QObject* found =
            window.objectName() == outlet.name ? &window : window.findChild<QObject*>(outlet.name);
        // A child of the right name but the wrong type counts as missing.
        if (found == nullptr || !outlet.hasType(found))
            missing << outlet.name + QStringLiteral(" (") + TypeName(*outlet.type) +
                           QStringLiteral(")");
    }
    return missing;
}

}  // namespace platform::kit
