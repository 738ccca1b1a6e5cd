// The tiny example's options and its expected gap file.
#include "tiny_example.h"

// Gives the options that select the tiny example and the text its gap file must match, CR LF line
// ends included.
zlExampleOptions zlTinyExampleOptions()
{
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    return o;
}

// In the last column pair 1 has 0.5 - (0.25 + 0.25) = 0.
const char* const zlTinyGapFile = "SubAreaId = 0\r\n"
                                  "PartId1 = 0\r\n"
                                  "PartId2 = 1\r\n"
                                  "1  5 10  10  0  10  10  0  0\r\n"
                                  "2  6 20  10  0  20  10  0  0.5\r\n"
                                  "3  7 10  20  0  10  20  0  0.5\r\n"
                                  "4  8 20  20  0  20  20  0  0.5\r\n"
                                  "\r\n";
