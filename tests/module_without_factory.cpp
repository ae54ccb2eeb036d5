// A shared module that loads but is not the browser module: it lacks the
// factory that BrowserHost looks up.
int tavoNotTheBrowserModule()
{
    return 0;
}
