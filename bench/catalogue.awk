# What a user might write instead of kestrix for the default switches:
# the same catalogue from one volume's listing, in awk.
#   mawk -v tape=BIG -v out=BIG.FIL -f catalogue.awk BIG.1
BEGIN { RS = "\r\n"; ORS = "\r\n" }
{ sub(/ +$/, "") }
$0 == "" { next }
/Error 61: Volume is a continuation/ || /Error 45: Volume not found\./ { exit }
substr($0, 1, 9) == "Volume # " { v = substr($0, 9, 5); gsub(/^ +| +$/, "", v); next }
substr($0, 1, 11) == "Created on " || substr($0, 1, 14) == "Volume title: " { next }
{
  ap = substr($0, 47, 2)
  if ((ap == "AM" || ap == "PM") && substr($0, 20, 5) != "<DIR>") {
    name = substr($0, 1, 12); sub(/ +$/, "", name)
    size = substr($0, 14, 13); gsub(/[^0-9]/, "", size); sub(/^0+/, "", size)
    if (size == "") size = "0"
    dir = substr($0, 50); sub(/ +$/, "", dir)
    print tape "," v "," dir "," name "," substr($0, 29, 10) "," substr($0, 41, 5) "," ap "," size > out
  }
}
