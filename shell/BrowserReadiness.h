#pragma once

// What WaitBrowserReady asks of an embedded browser.
class BrowserReadiness
{
public:
    virtual ~BrowserReadiness() = default;
    // The page has finished loading.
    virtual bool isReady() const = 0;
    // The browser is still working on the page (scripts, sub-resources).
    virtual bool isBusy() const = 0;
};
