/*
 * Builds the bus search window and gives its controller the caller's environment, with close and
 * type-question callbacks bound to this window.
 */
#include "app/BusSearchWnd.h"

#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "data/TextNumbers.h"

namespace zmt {

BusSearchWnd::BusSearchWnd(BusSearchEnv env)
    : ui::SkinWindow(ui::WindowKind::Secondary), controller_(paintManager_, [&env, this] {
          env.close = [this] { Close(0); };
          env.askType = [this](uint32_t station, const std::string& typeName) {
              const std::string detail = std::to_string(station) + ": " + typeName;
              // True only when the user answers OK to a message box that shows the text "station:
              // type name".
              return ShowMessageBox(kTextSearchTypeUnknown, this, detail) == kResultOk;
          };
          return std::move(env);
      }()) {}

}  // namespace zmt
