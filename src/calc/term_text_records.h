// Key=value text records of the fixture terms, as the fastening library and the
// installed-fixtures file hold them: the peek at a block's type code.
#pragma once

// The type code of the block starting at position, consuming nothing; -1 when the first key is
// not "type" or its keyword is unknown.
int zlReadTermTypeCode(const char* position);
