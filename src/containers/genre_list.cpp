/*
 * Translates between genre numbers and genre names through one constant table, in which the
 * position of a name is its number. Number to name is an index after a range check, name to number
 * is a linear search, and both report a miss as an empty optional. Tags store the number, so
 * moving or inserting an entry would change the genre that existing files read as.
 */
#include "containers/genre_list.h"

#include <array>

namespace sonitag {

namespace {

// The ID3v1 genres with the Winamp extensions, indexed by genre number.
constexpr std::array<std::string_view, 192> kGenres = {
    "Blues", "Classic rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz & Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul",
    "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native US", "Cabaret", "New Wave", "Psychedelic", "Rave", "Show tunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock \u2019n\u2019 Roll",
    "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebop", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow rock", "Big Band", "Chorus", "Easy Listening",
    "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber music", "Sonata", "Symphony",
    "Booty bass", "Primus", "Porn groove", "Satire", "Slow jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A cappella", "Euro-House", "Dance Hall", "Goa music", "Drum & Bass", "Club-House",
    "Hardcore Techno", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "Jpop", "Synthpop", "Abstract",
    "Art Rock", "Baroque", "Bhangra", "Big beat", "Breakbeat", "Chillout", "Downtempo", "Dub",
    "EBM", "Eclectic", "Electro", "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM",
    "Illbient", "Industro-Goth", "Jam Band", "Krautrock", "Leftfield", "Lounge", "Math Rock",
    "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock",
    "Trop Rock", "World Music", "Neoclassical", "Audiobook", "Audio theatre", "Neue Deutsche Welle",
    "Podcast", "Indie-Rock", "G-Funk", "Dubstep", "Garage Rock", "Psybient",
};

}  // namespace

// The returned view points at a string literal in the table, so it stays valid for the whole run
// and callers need not copy it.
std::optional<std::string_view> genre_name(size_t number) {
  // The last valid number is 191. The 255 that ID3v1 tags carry for no genre stops here, so
  // parse_tag adds no genre item for it.
  if (number >= kGenres.size()) return std::nullopt;
  return kGenres[number];
}

// "Rock" gives 17, while "rock" gives nothing. On a miss, genre_byte in the ID3v1 code tries the
// text as a number before it settles on 255.
std::optional<uint8_t> genre_number(std::string_view name) {
  for (size_t i = 0; i < kGenres.size(); ++i) {
    // The cast loses nothing while the table has at most 256 entries; the highest index now is
    // 191.
    if (kGenres[i] == name) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace sonitag
