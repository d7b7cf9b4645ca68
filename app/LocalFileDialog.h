#pragma once
// File dialog options in the program's language: every file dialog of the program starts
// from these, so that its caption, buttons and messages follow the language.

#include "app/AppContext.h"
#include "ui/sdl/FileDialog.h"

namespace zmt {

inline ui::FileDialogOptions LocalFileDialog(int language) {
    ui::FileDialogOptions options;
    if (language == kLanguageChinese) {
        options.texts.open = "打开";
        options.texts.save = "保存";
        options.texts.name = "名称：";
        options.texts.ok = "确定";
        options.texts.cancel = "取消";
        options.texts.notAFolder = "不是文件夹：";
        options.texts.noSuchFile = "文件不存在：";
    }
    return options;
}

}  // namespace zmt
