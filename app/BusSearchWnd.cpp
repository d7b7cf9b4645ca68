#include "app/BusSearchWnd.h"

namespace zmt {

BusSearchWnd::BusSearchWnd(BusSearchEnv env)
    : ui::SkinWindow(ui::WindowKind::Secondary), controller_(paintManager_, [&env, this] {
          env.close = [this] { Close(0); };
          return std::move(env);
      }()) {}

}  // namespace zmt
