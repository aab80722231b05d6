/*
 * Keeps the installed responder of each kind in a global and plays back its scripted answers.
 * Constructing one installs it over the previous one, and destroying it brings that one back.
 * Nested responders must therefore go in reverse order of their making.
 */
#include "Platform/Kit/Widgets/Sheets/Responders.h"

namespace platform::kit {
namespace {

AlertResponder* g_alertResponder = nullptr;
PanelResponder* g_panelResponder = nullptr;

template <class T, class Shown>
T NextAnswer(std::deque<T>& answers, std::vector<Shown>& shown, const Shown& entry, T fallback) {
    // Recorded before the answers are looked at, so a call that gets the fallback is listed too.
    // With answers {1001}, two alerts get 1001, then 1000, and both are in shown_.
    shown.push_back(entry);
    if (answers.empty())
        return fallback;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

AlertResponder::AlertResponder(std::deque<int> answers)
    : answers_(std::move(answers)), previous_(g_alertResponder) {
    g_alertResponder = this;
}

AlertResponder::~AlertResponder() {
    g_alertResponder = previous_;
}

AlertResponder* AlertResponder::installed() {
    return g_alertResponder;
}

int AlertResponder::answer(const ShownAlert& alert) {
    return NextAnswer(answers_, shown_, alert, kAlertFirstButtonReturn);
}

PanelResponder::PanelResponder(std::deque<PanelAnswer> answers)
    : answers_(std::move(answers)), previous_(g_panelResponder) {
    g_panelResponder = this;
}

PanelResponder::~PanelResponder() {
    g_panelResponder = previous_;
}

PanelResponder* PanelResponder::installed() {
    return g_panelResponder;
}

PanelAnswer PanelResponder::answer(const ShownPanel& panel) {
    return NextAnswer(answers_, shown_, panel, PanelAnswer{});
}

}  // namespace platform::kit
