#pragma once
// Window layouts are code: a layout name maps to a builder that makes the widgets (objectName
// = outlet name), sets tags and connects actions to its controller's named actions.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

namespace platform::kit {

class Window;
class WindowController;

struct Outlet {
    QString name;
    const std::type_info* type;
    std::function<bool(const QObject*)> hasType;

    template <class T>
    static Outlet of(const QString& name) {
        return {name, &typeid(T),
                [](const QObject* o) { return dynamic_cast<const T*>(o) != nullptr; }};
    }
};

class LayoutRegistry {
  public:
    using Builder = std::function<std::unique_ptr<Window>(WindowController& owner)>;

    static LayoutRegistry& shared();

    void add(const QString& name, std::vector<Outlet> outlets, Builder builder);
    bool contains(const QString& name) const { return layouts_.count(name) != 0; }
    QStringList names() const;
    // Null for an unknown name.
    std::unique_ptr<Window> build(const QString& name, WindowController& owner) const;
    // The declared outlets of `name` that `window` lacks or holds with another type, each
    // as "name (type)".
    QStringList missingOutlets(const QString& name, const Window& window) const;

  private:
    struct Layout {
        std::vector<Outlet> outlets;
        Builder builder;
    };
    std::map<QString, Layout> layouts_;
};

}  // namespace platform::kit
