// Entry of the program.

#include "application/src/application_main/app_run_phase.h"

int main(int argc, char** argv)
{
    return APP_Main(argc, argv);
}
