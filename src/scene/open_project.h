// A seam of the project's open for tests: what runs between the reading of the project file and
// that of the project's other files.
#pragma once

// While set, the hook is called by zlNetScene::openProject once the project file is read and before
// any other file of the project is. Null removes it.
using zlOpenReadHook = void (*)();
void zlSetOpenReadHook(zlOpenReadHook hook);
