[playlist]
NumberOfEntries=2
File1=/musik/Künstler.ogg
Title1=Eins
File2=http://a.test/zwei.mp3
Version=2





