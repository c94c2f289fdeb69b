#include "shell/MainServices.h"

namespace {
MainServices *theMain = nullptr;
}

MainServices *MainServices::instance()
{
    return theMain;
}

void MainServices::setInstance(MainServices *main)
{
    theMain = main;
}

LanguageContext MainServices::language()
{
    return theMain ? theMain->languageContext() : LanguageContext();
}
