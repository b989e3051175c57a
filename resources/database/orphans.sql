-- The rows that are gone with their owners: older versions removed a view's row alone
-- and left its cameras, its own layout and that layout's cells behind; removed a
-- user's row alone and left that user's views, bookmarks, layouts, rights, settings
-- and recorders (with their stored logins and passwords) behind; and removed a
-- recorder's rows alone and left their channels behind. Nothing reads these rows, and
-- a view, user or recorder being written meanwhile holds its rows in its own
-- transaction, unseen here.
DELETE FROM public."Views" AS v
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = v."UserId");
DELETE FROM public."ViewLayouts" AS lay
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = lay."UserId");
DELETE FROM public."UserRights" AS r
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = r."UserId");
DELETE FROM public."Settings" AS s
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = s."UserId");
DELETE FROM public."Devices" AS dev
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = dev."UserId");
DELETE FROM public."Channels" AS ch
 WHERE NOT EXISTS (SELECT 1 FROM public."Devices" AS dev WHERE dev.id = ch."DeviceId");
DELETE FROM public."ViewCameras" AS vc
 WHERE NOT EXISTS (SELECT 1 FROM public."Views" AS v WHERE v.id = vc."ViewId");
DELETE FROM public."ViewLayouts" AS lay
 WHERE NOT lay."IsTemplate"
   AND NOT EXISTS (SELECT 1 FROM public."Views" AS v WHERE v.id = lay."ViewId");
DELETE FROM public."ViewLayoutCells" AS vlc
 WHERE NOT EXISTS (SELECT 1 FROM public."ViewLayouts" AS lay WHERE lay.id = vlc."LayoutId");
