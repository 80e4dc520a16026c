// The application's instance data: the image from which every instance's copy of the globals
// starts, and its place in the data segment.
#include "app/tarvel.h"

static TARVELDATA InitialImage(void)
{
    TARVELDATA image;
    std::memset(&image, 0, sizeof(image));
    std::memcpy(image.szFrame, "MDIframe", sizeof("MDIframe"));
    std::memcpy(image.szChild, "MDIchild", sizeof("MDIchild"));
    return image;
}

static const TARVELDATA initialImage = InitialImage();

const WORD wTarvelData = DefineInstanceData("TARVEL", sizeof(TARVELDATA), &initialImage);
