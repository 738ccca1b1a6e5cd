// The zelt program.
#include "mainwindow/application_main.h"

int main(int argc, char** argv)
{
    return zlApplicationMain(argc, argv);
}
