// zmt-studio: the program.
#include "app/StudioMain.h"

int main(int argc, char** argv) {
    return zmt::RunStudio(argc, argv);
}
